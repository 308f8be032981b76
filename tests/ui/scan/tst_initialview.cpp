// The first-run wizard alone, on the offscreen platform: its form, the deferred page switch, the
// search entries and cancels, the texts in every language, the progress bar, counts, tiles and
// arrows, the save of the scanned list and the scaled styles.

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QUrl>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "ComponentPart.h"
#include "chnanellistdatabase.h"
#include "initialview.h"
#include "savechannellistview.h"
#include "search.h"
#include "searchlistitem.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

// Makes one scan report the way the wizard receives it. Without a count the report claims as many
// services as there are names. With one it can claim more than it carries: report(10,
// numbered(100), 300) says 300 but brings 100 names. Names past SEARCH_MAX_NAMES are left out, and
// the caller owns the result.
std::unique_ptr<SearchProgressInfo_t> report(int percent, const QStringList &names, int count = -1) {
    auto info = std::make_unique<SearchProgressInfo_t>();
    std::memset(info.get(), 0, sizeof *info);
    info->m_bKind = 1;
    info->m_bPercent = static_cast<u8>(percent);
    info->m_wTvCount = static_cast<u16>(count < 0 ? names.size() : count);
    for (int i = 0; i < names.size() && i < SEARCH_MAX_NAMES; ++i) {
        const QByteArray bytes = names.at(i).toUtf8();
        // Only the name's bytes are copied. A short name is ended by the zeros from the memset
        // above, while one that fills all SEARCH_NAME_SIZE bytes gets no terminator from here.
        std::memcpy(info->m_pbTvNames[i], bytes.constData(), std::min<int>(bytes.size(), SEARCH_NAME_SIZE));
    }
    return info;
}

// Counting starts at 0, so numbered(3) ends with "Channel 2" and numbered(100) with "Channel 99".
QStringList numbered(int count, const QString &prefix = QStringLiteral("Channel ")) {
    QStringList names;
    for (int i = 0; i < count; ++i) names << prefix + QString::number(i);
    return names;
}

// A tile with a logo has an empty text, so a row without a SearchListItem gets a marker of its
// own. Otherwise a missing tile would look like a tile with a picture.
QString tileText(QListWidget *list, int row) {
    auto *tile = qobject_cast<SearchListItem *>(list->itemWidget(list->item(row)));
    return tile ? tile->logoLabel->text() : QStringLiteral("<no tile>");
}

const char *const kTopPages[] = {"StartPage", "welcomePage", "welcomeStartPage", "SearchingPage",
                                 "SearchSucceedPage", "SearchFailedPage", "SearchRepeatPage"};

}  // namespace

// ShowPage() changes the page number at once, but the stacked widget follows only later, when
// worker threads have reported back through the event loop. The tests therefore check
// GetCurrentPage() directly and call settle() before they look at the widgets. Many also settle at
// the end, so that a pending switch finishes while its view still exists. The manager and the
// channel list database are shared, so lists that one test saves are still there for the next, and
// a test that changes the language sets English again.
class TestInitialView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void formNames_data();
    void formNames();
    void formProperties_data();
    void formProperties();
    void nameBoundSlotsConnectedOnce();
    void stackBeforeAndAfterTheLoop();

    void pageDisplay_data();
    void pageDisplay();
    void overlappingSwitchesShowTheLastPage_data();
    void overlappingSwitchesShowTheLastPage();
    void helpRowsStayHidden();
    void stickId_data();
    void stickId();
    void versions();
    void stickTextsShownAsText();
    void loadingDots_data();
    void loadingDots();
    void searchEntries_data();
    void searchEntries();
    void cancelFromSucceededWithNothingFound();
    void layerSearchCancelled();
    void searchEndReport_data();
    void searchEndReport();
    void doubleClickStartsOneSearch_data();
    void doubleClickStartsOneSearch();
    void supportPageReachesTheUrlHandler();
    void texts_data();
    void texts();
    void foundCountPlurals_data();
    void foundCountPlurals();

    void progressBar_data();
    void progressBar();
    void countsAndSaveButton_data();
    void countsAndSaveButton();
    void rightArrowFromEight();
    void arrowsOnAnEmptyList();
    void tilesNewestFirstInBothLists();
    void markupInNamesShownAsText();
    void tileGeometry();
    void tilesShownWithTheirList();
    void resizeOnPageSixSizesResultTilesOnly();
    void namesAsText_data();
    void namesAsText();
    void logoFromTheSkin();
    void countAboveTheSlots();
    void fifoNamedServiceShowsAtOnce();

    void saveUnderNames_data();
    void saveUnderNames();
    void sameNameTwiceOneFolder();
    void knownNameFolderRemoved();
    void channelListIsAPlainFile();
    void getStartedWithoutSaveUsesTheReservedName();
    void popupPlacementAndClosing();

    void scaleSheets_data();
    void scaleSheets();
    void scaleOnPagesNineAndTen();
    void paintWithoutResizeKeepsHeights();

public:
    // For tests that need the page on screen. Those that check what happens before the deferred
    // switch lands call ShowPage() themselves.
    void showPage(InitialView &view, int page) {
        view.ShowPage(page);
        settle();
    }
    // The page-switch workers report from their own threads; give them time to, under load too.
    static void settle() {
        // Four short waits, about 100 ms together, run the event loop repeatedly, so work that one
        // round queues can finish in the next.
        for (int i = 0; i < 4; ++i) {
            QTest::qWait(25);
            // Objects given to deleteLater() are destroyed here and do not linger until some outer
            // loop gets to them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Passes one report on as count, percentage and then names. The report holds only its own
    // number of services while SetSearchCount() takes the sum, so total adds up over the calls: 7
    // and then 1 make 8. A test that starts a second search must set it back to 0 itself.
    static void feed(InitialView &view, const SearchProgressInfo_t &info, int &total) {
        total += info.m_wTvCount;
        view.SetSearchCount(total);
        view.SetSearchProgress(info.m_bPercent);
        view.AddSearchChannelNodes(&info);
    }

private:
    ZebPlayerManager *manager_ = nullptr;
    // Built by the first row of foundCountPlurals() and kept for the others; cleanupTestCase()
    // releases it.
    std::unique_ptr<InitialView> countView_;
    QString lastUrl_;

public slots:
    // QDesktopServices calls this by its name, so it has to be a slot. It is a public one because
    // QtTest runs the private slots as tests.
    void openUrl(const QUrl &url) { lastUrl_ = url.toString(); }
};

// Any failure here stops the whole run. The manager is ready before the scan task is started and
// before the first wizard is built, since both come after it in every test.
void TestInitialView::initTestCase() {
    manager_ = ZebPlayerManager::GetInstance();
    manager_->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
    // The save queues command 13 to the scan task.
    SEARCH_Init();
}

// The shared view is destroyed here and not with the test object, so settle() can still deliver
// what it leaves in the event queue.
void TestInitialView::cleanupTestCase() {
    countView_.reset();
    settle();
}

// ---- form ----

void TestInitialView::formNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    // The names and the classes are matched by index, so a new help widget needs an entry in both
    // lists at the same place.
    const QStringList help = {"HelpButton", "helpTextButton", "helpLabel1", "solvane_TV_Link", "helpLabel2",
                              "customer_account_link"};
    const QStringList helpClasses = {"QPushButton", "QPushButton", "QLabel", "QLabel", "QLabel", "QLabel"};
    const QList<QPair<QString, QString>> plain = {
        {"BackgroundWidget", "QWidget"}, {"RectWidget", "QWidget"}, {"InitialStackedWidget", "QStackedWidget"},
        {"StartPage", "SvgRenderWidget"}, {"StartTitle", "QLabel"}, {"StartSubtitle", "QLabel"}, {"line_5", "QFrame"},
        {"LoadingTitle", "QLabel"}, {"LoadingTitle_2", "QLabel"}, {"StartGifLabel", "QLabel"},
        {"welcomePage", "SvgRenderWidget"}, {"welcomeTitle", "QLabel"}, {"welcomeSubtitle", "QLabel"}, {"line", "QFrame"},
        {"welcomeStackedWidget", "QStackedWidget"}, {"searchPage", "QWidget"}, {"serachTitle", "QLabel"},
        {"ChannelsearchButton", "QPushButton"}, {"firstUpdatePage", "QWidget"}, {"firstUpdateTitle", "QLabel"},
        {"firstUpdateButton", "QPushButton"}, {"UpdatePage", "QWidget"}, {"UpdateTitle", "QLabel"},
        {"UpdateButton", "QPushButton"}, {"welcomeStartPage", "SvgRenderWidget"}, {"welcomeTitle_2", "QLabel"},
        {"welcomeSubtitle_2", "QLabel"}, {"line_4", "QFrame"}, {"welcomeStartStackedWidget", "QStackedWidget"},
        {"getStartPage", "QWidget"}, {"welcomeStartTitle", "QLabel"}, {"welcomeStartButton", "QPushButton"},
        {"SearchingPage", "SvgRenderWidget"}, {"SearchingTitle", "QLabel"}, {"SearchProgress", "DProgressBar"},
        {"CancelSearchButton", "QPushButton"}, {"SearchCountLabel", "QLabel"}, {"channellogo", "QWidget"},
        {"SearchingListWidget", "DListWidget"}, {"SearchSucceedPage", "SvgRenderWidget"},
        {"SearchSucceedTitle", "QLabel"}, {"SearchSucceedSubTitle", "QLabel"}, {"SearchStartButton", "QPushButton"},
        {"searchSucceedlogo", "QWidget"}, {"leftButton", "QPushButton"}, {"SearchSucceedListWidget", "DListWidget"},
        {"rightButton", "QPushButton"}, {"line_2", "QFrame"}, {"Search_ChannelSearchLabel", "QLabel"},
        {"Search_ChannelSearchButton", "QPushButton"}, {"Search_SaveListLabel", "QLabel"},
        {"Search_SaveListButton", "QPushButton"}, {"SearchFailedPage", "SvgRenderWidget"},
        {"SearchFailedTitle", "QLabel"}, {"SearchFailedSubtitle", "QLabel"},
        {"SearchFailed_CnSearchButton", "QPushButton"}, {"line_3", "QFrame"}, {"SearchFailed_CancelTitle", "QLabel"},
        {"SearchFailed_CancelButton", "QPushButton"}, {"SearchRepeatPage", "SvgRenderWidget"},
        {"SearchRepeatTitleLabel", "QLabel"}, {"SearchRepeatTooltipLabel", "QLabel"},
        {"SupportpageButton", "QPushButton"}, {"SearchRepeatSearchButton", "QPushButton"}, {"line_6", "QFrame"},
        {"SearchRepeatSubtitleLabel", "QLabel"}, {"widget", "QWidget"}, {"solvaneId", "QLabel"},
        {"solvaneIdVa", "QLabel"}, {"softVersion", "QLabel"}, {"softVersionVa", "QLabel"}, {"FirVersion", "QLabel"},
        {"FirVersionVa", "QLabel"}};
    for (const auto &entry : plain) QTest::newRow(qPrintable(entry.first)) << entry.first << entry.second;
    // Six widgets under seven suffixes are 42 rows. With the 73 plain entries above they make the
    // 115 that formNames() counts, so a widget added to the form needs a row here and a higher
    // number there.
    for (const QString suffix : {"", "_2", "_3", "_4", "_5", "_6", "_7"}) {
        for (int i = 0; i < help.size(); ++i)
            QTest::newRow(qPrintable(help.at(i) + suffix)) << help.at(i) + suffix << helpClasses.at(i);
    }
}

// The class name comes from the meta object, so a promoted widget such as DListWidget must really
// be that type; its Qt base class would not pass.
void TestInitialView::formNames() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    InitialView view;
    const QList<QWidget *> found = view.findChildren<QWidget *>(name);
    QCOMPARE(found.size(), 1);
    QCOMPARE(QString::fromLatin1(found.first()->metaObject()->className()), className);
    // The form's own widgets, the save popup's and the list internals aside, are exactly these 115.
    int formWidgets = 0;
    for (QWidget *w : view.findChildren<QWidget *>()) {
        // Widgets that Qt makes for itself, such as a list's viewport, have no name or one that
        // starts with qt_.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        // isAncestorOf() does not count the widget itself, so the popup needs its own comparison.
        if (view.saveListView->isAncestorOf(w) || w == view.saveListView) continue;
        ++formWidgets;
    }
    QCOMPARE(formWidgets, 115);
    settle();
}

// Each row names a widget, one of its Qt properties and the value expected right after
// construction. The properties are read by name, so one test body serves labels, buttons, lists
// and lines alike.
void TestInitialView::formProperties_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    // QSizePolicy has to be wrapped in a QVariant to fit the value column; the first argument is
    // the horizontal policy, the second the vertical one.
    const auto policy = [](QSizePolicy::Policy h, QSizePolicy::Policy v) { return QVariant::fromValue(QSizePolicy(h, v)); };
    const QVariant centred = QVariant::fromValue<Qt::Alignment>(Qt::AlignCenter);
    QTest::newRow("StartTitle centred") << "StartTitle" << "alignment" << centred;
    QTest::newRow("StartTitle policy") << "StartTitle" << "sizePolicy" << policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    QTest::newRow("welcomeSubtitle wraps") << "welcomeSubtitle" << "wordWrap" << QVariant(true);
    QTest::newRow("welcomeSubtitle_2 wraps") << "welcomeSubtitle_2" << "wordWrap" << QVariant(true);
    QTest::newRow("serachTitle bottom") << "serachTitle" << "alignment"
                                        << QVariant::fromValue<Qt::Alignment>(Qt::AlignBottom | Qt::AlignHCenter);
    QTest::newRow("serachTitle policy") << "serachTitle" << "sizePolicy" << policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QTest::newRow("ChannelsearchButton policy") << "ChannelsearchButton" << "sizePolicy" << policy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    QTest::newRow("welcomeStartButton policy") << "welcomeStartButton" << "sizePolicy" << policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    QTest::newRow("welcomeStartButton disabled") << "welcomeStartButton" << "enabled" << QVariant(false);
    QTest::newRow("HelpButton_3 disabled") << "HelpButton_3" << "enabled" << QVariant(false);
    QTest::newRow("helpTextButton_4 flat") << "helpTextButton_4" << "flat" << QVariant(true);
    QTest::newRow("link opens outside") << "solvane_TV_Link_5" << "openExternalLinks" << QVariant(true);
    QTest::newRow("link colour") << "customer_account_link_2" << "styleSheet" << QVariant("color: rgb(132, 188, 52);");
    QTest::newRow("bar maximum") << "SearchProgress" << "maximum" << QVariant(100);
    // This is the value before any search. Starting one sets the bar to 2, which searchEntries()
    // checks.
    QTest::newRow("bar value") << "SearchProgress" << "value" << QVariant(3);
    QTest::newRow("bar text") << "SearchProgress" << "textVisible" << QVariant(false);
    QTest::newRow("searching list disabled") << "SearchingListWidget" << "enabled" << QVariant(false);
    QTest::newRow("searching list flow") << "SearchingListWidget" << "flow" << QVariant::fromValue(QListView::LeftToRight);
    QTest::newRow("searching list no focus") << "SearchingListWidget" << "focusPolicy" << QVariant::fromValue(Qt::NoFocus);
    QTest::newRow("succeed list enabled") << "SearchSucceedListWidget" << "enabled" << QVariant(true);
    QTest::newRow("succeed list pixel scroll") << "SearchSucceedListWidget" << "horizontalScrollMode"
                                               << QVariant::fromValue(QAbstractItemView::ScrollPerPixel);
    QTest::newRow("succeed list no selection") << "SearchSucceedListWidget" << "selectionMode"
                                               << QVariant::fromValue(QAbstractItemView::NoSelection);
    QTest::newRow("succeed list no scroll bar") << "SearchSucceedListWidget" << "horizontalScrollBarPolicy"
                                                << QVariant::fromValue(Qt::ScrollBarAlwaysOff);
    QTest::newRow("line shape") << "line_6" << "frameShape" << QVariant::fromValue(QFrame::HLine);
    QTest::newRow("line sheet") << "line" << "styleSheet" << QVariant("background-color: rgb(255, 255, 255);\nborder: 0px;");
    QTest::newRow("ID value") << "solvaneIdVa" << "text" << QVariant("NA");
    QTest::newRow("dots") << "LoadingTitle_2" << "text" << QVariant("...");
    QTest::newRow("RectWidget policy") << "RectWidget" << "sizePolicy" << policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TestInitialView::formProperties() {
    QFETCH(QString, name);
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    InitialView view;
    QWidget *widget = view.findChild<QWidget *>(name);
    QVERIFY(widget);
    QVariant actual = widget->property(qPrintable(property));
    // Enum and flag properties can come back under another type than the one in the table. Where
    // the types differ and both convert to int, the numbers are compared; otherwise the variants
    // are compared as they are.
    if (value.userType() != actual.userType() && actual.canConvert(QMetaType::Int) && value.canConvert(QMetaType::Int))
        QCOMPARE(actual.toInt(), value.toInt());
    else
        QCOMPARE(actual, value);
    settle();
}

// A slot connected twice would run twice for one click and, for example, start two searches. The
// slots are found by the on_<name>_clicked pattern, so renaming a button in the form breaks its
// connection.
void TestInitialView::nameBoundSlotsConnectedOnce() {
    InitialView view;
    const QStringList buttons = {"ChannelsearchButton", "CancelSearchButton", "SearchStartButton",
                                 "Search_ChannelSearchButton", "Search_SaveListButton", "SearchFailed_CnSearchButton",
                                 "SearchFailed_CancelButton", "SupportpageButton", "SearchRepeatSearchButton",
                                 "welcomeStartButton", "firstUpdateButton", "UpdateButton", "helpTextButton",
                                 "helpTextButton_2", "helpTextButton_3", "helpTextButton_4", "helpTextButton_5",
                                 "helpTextButton_6", "helpTextButton_7", "leftButton", "rightButton"};
    for (const QString &name : buttons) {
        auto *button = view.findChild<QAbstractButton *>(name);
        QVERIFY2(button, qPrintable(name));
        // Exactly one connection: the first disconnect finds it, the second finds none.
        const QByteArray slot = "1on_" + name.toLatin1() + "_clicked()";
        QVERIFY2(QObject::disconnect(button, SIGNAL(clicked()), &view, slot.constData()), slot.constData());
        QVERIFY2(!QObject::disconnect(button, SIGNAL(clicked()), &view, slot.constData()), slot.constData());
    }
    settle();
}

// Right after construction the page number already says 0 while the stack still stands at index 4.
// Only the event loop inside settle() brings the two together.
void TestInitialView::stackBeforeAndAfterTheLoop() {
    InitialView view;
    QCOMPARE(view.InitialStackedWidget->currentIndex(), 4);
    QCOMPARE(view.GetCurrentPage(), 0);
    settle();
    QCOMPARE(view.InitialStackedWidget->currentIndex(), 0);
    // "TextLabel" is the text Qt Designer gives a new label, so finding it means the label was
    // never given a text of its own.
    for (QLabel *label : view.findChildren<QLabel *>()) QVERIFY2(label->text() != QLatin1String("TextLabel"), qPrintable(label->objectName()));
}

// ---- page switch ----

void TestInitialView::pageDisplay_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("top");    // empty: the stack keeps its page
    QTest::addColumn<QString>("inner");  // the welcome stack's page, or empty
    QTest::addColumn<int>("noSignal");
    QTest::addColumn<int>("menu");
    // The expected emissions of the two "back" signals follow the page names. Pages 9 and 10 have
    // no widget in the stack and only send their signal, while -1 and 11 are out of range and do
    // neither.
    QTest::newRow("0") << 0 << "StartPage" << "" << 0 << 0;
    QTest::newRow("1") << 1 << "welcomePage" << "searchPage" << 0 << 0;
    QTest::newRow("2") << 2 << "welcomeStartPage" << "" << 0 << 0;
    QTest::newRow("3") << 3 << "welcomePage" << "firstUpdatePage" << 0 << 0;
    QTest::newRow("4") << 4 << "welcomePage" << "UpdatePage" << 0 << 0;
    QTest::newRow("5") << 5 << "SearchingPage" << "" << 0 << 0;
    QTest::newRow("6") << 6 << "SearchSucceedPage" << "" << 0 << 0;
    QTest::newRow("7") << 7 << "SearchFailedPage" << "" << 0 << 0;
    QTest::newRow("8") << 8 << "SearchRepeatPage" << "" << 0 << 0;
    QTest::newRow("9") << 9 << "" << "" << 1 << 0;
    QTest::newRow("10") << 10 << "" << "" << 0 << 1;
    QTest::newRow("-1") << -1 << "" << "" << 0 << 0;
    QTest::newRow("11") << 11 << "" << "" << 0 << 0;
}

// Every row starts from page 7, so a page that leaves the stack alone can be recognised by the
// failed page still being there. The spies are made after that first switch and count only the one
// under test.
void TestInitialView::pageDisplay() {
    QFETCH(int, page);
    QFETCH(QString, top);
    QFETCH(QString, inner);
    QFETCH(int, noSignal);
    QFETCH(int, menu);
    InitialView view;
    view.resize(1920, 1080);
    view.show();
    showPage(view, 7);
    QSignalSpy noSignalSpy(&view, &InitialView::CancelBackToNoSignalView);
    QSignalSpy menuSpy(&view, &InitialView::CancelBackToMenuAutoSearch);
    view.ShowPage(page);
    // Checked before settle(): callers may rely on the new number as soon as ShowPage() returns.
    QCOMPARE(view.GetCurrentPage(), page);
    settle();
    QCOMPARE(noSignalSpy.count(), noSignal);
    QCOMPARE(menuSpy.count(), menu);
    QCOMPARE(view.GetCurrentPage(), page);
    QWidget *current = view.InitialStackedWidget->currentWidget();
    if (top.isEmpty()) {
        // The stack keeps the failed page, its contents hidden.
        QCOMPARE(current->objectName(), QStringLiteral("SearchFailedPage"));
        QVERIFY(!view.SearchFailed_CnSearchButton->isVisible());
    } else {
        QCOMPARE(current->objectName(), top);
        int visibleLabels = 0;
        for (QLabel *label : current->findChildren<QLabel *>()) visibleLabels += label->isVisible();
        // A switch hides the contents of the pages, so it is not enough that the stack turned to
        // the right one. At least one label on it must be visible again.
        QVERIFY(visibleLabels > 0);
    }
    if (!inner.isEmpty()) QCOMPARE(view.welcomeStackedWidget->currentWidget()->objectName(), inner);
    // Page 2 alone makes the frame fully transparent, with alpha 0 against 255 on the others, so
    // coming from it the opaque sheet has to be set again.
    if (page == 2) {
        QCOMPARE(view.RectWidget->styleSheet(), QStringLiteral("QWidget#RectWidget{background-color: rgba(255, 255, 255, 0);}"));
        QCOMPARE(view.BackgroundWidget->styleSheet(), QStringLiteral("QWidget#BackgroundWidget{background-color: rgba(0,0,0,2);}"));
    } else {
        QCOMPARE(view.RectWidget->styleSheet(), QStringLiteral("QWidget#RectWidget{background-color: rgba(255, 255, 255,255);}"));
    }
    // The animation may run only on the start page. If the movie cannot be read at all, the test
    // expects it not to run there either.
    QCOMPARE(view.loadingMovie.state() == QMovie::Running, page == 0 && view.loadingMovie.isValid());
    QVERIFY(!view.saveListView->isVisible());
}

// A deferred switch shows the page that is current when it lands, not the one it was started for.
// Two quick calls therefore show the second page twice: 6 then 9 sends the signal two times, and 9
// then 6 does not send it at all.
void TestInitialView::overlappingSwitchesShowTheLastPage_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("noSignalEmissions");
    QTest::addColumn<QString>("shown");
    QTest::newRow("9 then 6: 6 twice") << 9 << 6 << 0 << "SearchSucceedPage";
    QTest::newRow("6 then 9: 9 twice") << 6 << 9 << 2 << "SearchingPage";
    QTest::newRow("1 then 8") << 1 << 8 << 0 << "SearchRepeatPage";
}

void TestInitialView::overlappingSwitchesShowTheLastPage() {
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, noSignalEmissions);
    QFETCH(QString, shown);
    InitialView view;
    // Page 9 has no widget of its own, so after "6 then 9" the stack must still show the searching
    // page set here.
    showPage(view, 5);
    QSignalSpy spy(&view, &InitialView::CancelBackToNoSignalView);
    view.ShowPage(first);
    view.ShowPage(second);
    settle();
    QCOMPARE(spy.count(), noSignalEmissions);
    QCOMPARE(view.InitialStackedWidget->currentWidget()->objectName(), shown);
}

void TestInitialView::helpRowsStayHidden() {
    InitialView view;
    view.resize(1920, 1080);
    view.show();
    // Counts the visible ones among all 42 help widgets. isVisibleTo() also takes the parents up
    // to the view into account, so a widget on a page that is not showing does not count.
    const auto visibleHelp = [&view] {
        int visible = 0;
        for (const QString suffix : {"", "_2", "_3", "_4", "_5", "_6", "_7"})
            for (const QString name : {"HelpButton", "helpTextButton", "helpLabel1", "solvane_TV_Link", "helpLabel2",
                                       "customer_account_link"})
                visible += view.findChild<QWidget *>(name + suffix)->isVisibleTo(&view);
        return visible;
    };
    for (int page = 0; page <= 8; ++page) {
        showPage(view, page);
        QCOMPARE(visibleHelp(), 0);
    }
    // Asking for help brings out two widgets of the row, and a click on the wizard's bare
    // background puts them away again.
    view.on_helpTextButton_5_clicked();
    QCOMPARE(visibleHelp(), 2);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(visibleHelp(), 0);
}

// The ID is shown in groups of 3, 3, 3 and 2 characters with a space after each of the first
// three. The spaces are there even when groups are empty: "ABCD" becomes "ABC D" and two more
// spaces, and an empty ID is three spaces. Characters after the eleventh are dropped, so 13 digits
// read the same as 11.
void TestInitialView::stickId_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << "" << "   ";
    QTest::newRow("4") << "ABCD" << "ABC D  ";
    QTest::newRow("11") << "12345678901" << "123 456 789 01";
    QTest::newRow("13") << "1234567890123" << "123 456 789 01";
}

void TestInitialView::stickId() {
    QFETCH(QString, id);
    QFETCH(QString, shown);
    InitialView view;
    view.SetStickId(id);
    QCOMPARE(view.solvaneIdVa->text(), shown);
    settle();
}

// The software version is shown as given, while the firmware version gets six spaces behind it.
void TestInitialView::versions() {
    InitialView view;
    view.SetSoftwareVersion(QStringLiteral("1.2.3"));
    view.SetFirmwareVersion(QStringLiteral("0427"));
    QCOMPARE(view.softVersionVa->text(), QStringLiteral("1.2.3"));
    QCOMPARE(view.FirVersionVa->text(), QStringLiteral("0427      "));
    settle();
}

// The stick's identity and versions are the stick's own texts: markup in them shows as its
// characters and loads nothing it names.
void TestInitialView::stickTextsShownAsText() {
    const QString picture = zeb::uitest::probePicture();
    // Proves first that a rich text label does open the probe picture. Without that, finding it
    // unopened below would say nothing.
    QVERIFY(zeb::uitest::richLabelOpens(picture));
    const QString markup = QStringLiteral("<u>U</u><img src=%1>").arg(picture);
    // The watch starts after the check above, whose own opening of the picture must not be
    // counted.
    zeb::uitest::OpenWatch watch(picture);
    InitialView view;
    view.resize(1920, 1080);
    view.show();
    view.SetStickId(markup);
    view.SetSoftwareVersion(markup);
    view.SetFirmwareVersion(markup);
    showPage(view, InitialView::kSearchRepeatPage);
    // Rendering the whole view makes the labels lay out and paint their text, which is when a rich
    // text label would fetch its image.
    view.grab();
    QVERIFY(!watch.opened());
    for (QLabel *label : {view.solvaneIdVa, view.softVersionVa, view.FirVersionVa}) {
        QVERIFY(label->isVisible());
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    // Only this label shows its text unchanged; the ID is split into groups and the firmware
    // version gets spaces added.
    QCOMPARE(view.softVersionVa->text(), markup);
    QFile::remove(picture);
    settle();
}

// Frames 0, 4, 8 and 12 set none to three dots, always filled up to three characters. The count
// repeats after 15 frames, so 19 acts like 4. Frames in between leave the text alone, which the
// "<set>" marker makes visible.
void TestInitialView::loadingDots_data() {
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("dots");
    QTest::newRow("0") << 0 << "   ";
    QTest::newRow("4") << 4 << ".  ";
    QTest::newRow("8") << 8 << ".. ";
    QTest::newRow("12") << 12 << "...";
    QTest::newRow("19 = 4") << 19 << ".  ";
    QTest::newRow("1 unchanged") << 1 << "<set>";
    QTest::newRow("14 unchanged") << 14 << "<set>";
}

void TestInitialView::loadingDots() {
    QFETCH(int, frame);
    QFETCH(QString, dots);
    InitialView view;
    view.LoadingTitle_2->setText(QStringLiteral("<set>"));
    view.SetStartWaitingPixmap(frame);
    QCOMPARE(view.LoadingTitle_2->text(), dots);
    settle();
}

// ---- searches ----

void TestInitialView::searchEntries_data() {
    QTest::addColumn<int>("entry");
    // The entry is an index into the list of calls in searchEntries(). The return page is where a
    // cancel leads, and 9 and 10 stand for leaving the wizard by a signal.
    QTest::addColumn<int>("returnPage");
    QTest::newRow("welcome") << 0 << 1;
    QTest::newRow("succeeded") << 1 << 6;
    QTest::newRow("failed") << 2 << 7;
    QTest::newRow("repeat") << 3 << 8;
    QTest::newRow("overlay") << 4 << 9;
    QTest::newRow("menu") << 5 << 10;
}

// Runs one whole round for each way into a search: old results are in place, the search starts and
// clears them, a report comes in and the search is cancelled. The entry decides only where the
// cancel leads.
void TestInitialView::searchEntries() {
    QFETCH(int, entry);
    QFETCH(int, returnPage);
    InitialView view;
    settle();
    int total = 0;
    // Three tiles from an earlier search are needed here, or the check for empty lists below could
    // not fail.
    feed(view, *report(100, numbered(3)), total);
    QSignalSpy start(&view, &InitialView::StartSearchSignal);
    QSignalSpy cancel(&view, &InitialView::CancelSearchSignal);
    // The order must match the entry column of the table.
    const QList<std::function<void()>> entries = {
        [&] { view.on_ChannelsearchButton_clicked(); },       [&] { view.on_Search_ChannelSearchButton_clicked(); },
        [&] { view.on_SearchFailed_CnSearchButton_clicked(); }, [&] { view.on_SearchRepeatSearchButton_clicked(); },
        [&] { view.StartLayerChannelSearch(); },               [&] { view.StartMenuAutoSearch(); }};
    entries.at(entry)();
    QCOMPARE(start.count(), 1);
    QCOMPARE(view.returnPage, returnPage);
    QCOMPARE(view.GetCurrentPage(), 5);
    // Both lists and the counts start again.
    QCOMPARE(view.SearchingListWidget->count(), 0);
    QCOMPARE(view.SearchSucceedListWidget->count(), 0);
    // A new search starts the bar at 2, not at 0; the expected values in progressBar_data() build
    // on that.
    QCOMPARE(view.SearchProgress->value(), 2);
    QCOMPARE(view.foundCount, 0);
    settle();
    QCOMPARE(view.InitialStackedWidget->currentWidget(), view.SearchingPage);
    feed(view, *report(40, numbered(2)), total);
    // total still holds the 3 of the first search, so feed() has just reported 5. This sets the
    // count to the 2 that the new search really found.
    view.SetSearchCount(2);
    view.on_CancelSearchButton_clicked();
    QCOMPARE(cancel.count(), 1);
    // The count matters for the return to page 6: it is kept only because something was found. The
    // next test shows the same cancel with a count of zero.
    QCOMPARE(view.GetCurrentPage(), returnPage);
    // Cancelling empties only the list of the running search; the result list keeps its tiles for
    // the page that shows them.
    QCOMPARE(view.SearchingListWidget->count(), 0);
    QCOMPARE(view.SearchSucceedListWidget->count(), 2);  // what the cancelled search found
    settle();
}

// The search was started from the result page, so the cancel would return to 6. With nothing found
// there is no result to show, and the failed page takes its place.
void TestInitialView::cancelFromSucceededWithNothingFound() {
    InitialView view;
    view.on_Search_ChannelSearchButton_clicked();
    view.on_CancelSearchButton_clicked();
    QCOMPARE(view.GetCurrentPage(), 7);
    settle();
    QCOMPARE(view.InitialStackedWidget->currentWidget(), view.SearchFailedPage);
}

// The cancel signal goes out during the click, but the way back to the overlay is page 9. Its
// signal therefore comes only when the deferred switch lands.
void TestInitialView::layerSearchCancelled() {
    InitialView view;
    view.StartLayerChannelSearch();
    settle();
    QSignalSpy cancel(&view, &InitialView::CancelSearchSignal);
    QSignalSpy back(&view, &InitialView::CancelBackToNoSignalView);
    view.on_CancelSearchButton_clicked();
    QCOMPARE(cancel.count(), 1);
    QCOMPARE(back.count(), 0);
    settle();
    QCOMPARE(back.count(), 1);
}

// The end report counts only while the wizard is visible and on the searching page: a total of 7
// leads to page 6 and a total of 0 to page 7. In the other rows the page must stay, whatever the
// total says.
void TestInitialView::searchEndReport_data() {
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("expected");
    QTest::newRow("searching, found") << true << 5 << 7 << 6;
    QTest::newRow("searching, nothing") << true << 5 << 0 << 7;
    QTest::newRow("hidden") << false << 5 << 7 << 5;
    QTest::newRow("already on 6") << true << 6 << 0 << 6;
    QTest::newRow("welcome") << true << 1 << 3 << 1;
}

// A scan that ends with its end report only (stick pulled) ends the wizard's search too.
void TestInitialView::searchEndReport() {
    QFETCH(bool, visible);
    QFETCH(int, page);
    QFETCH(int, total);
    QFETCH(int, expected);
    InitialView view;
    view.setVisible(visible);
    showPage(view, page);
    view.SearchEndReport(total);
    QCOMPARE(view.GetCurrentPage(), expected);
    settle();
}

void TestInitialView::doubleClickStartsOneSearch_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    QTest::newRow("welcome") << 1 << "ChannelsearchButton";
    QTest::newRow("succeeded") << 6 << "Search_ChannelSearchButton";
    QTest::newRow("failed") << 7 << "SearchFailed_CnSearchButton";
    QTest::newRow("repeat") << 8 << "SearchRepeatSearchButton";
}

// Both clicks go to the same point of the window, as a quick double click by a user would. The
// first must take the button out of reach before the second arrives, since the deferred page
// switch has had no time to run.
void TestInitialView::doubleClickStartsOneSearch() {
    QFETCH(int, page);
    QFETCH(QString, button);
    InitialView view;
    view.resize(1920, 1080);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    showPage(view, page);
    auto *target = view.findChild<QPushButton *>(button);
    QVERIFY(target->isVisible());
    const QPoint at = target->mapTo(&view, target->rect().center());
    QSignalSpy start(&view, &InitialView::StartSearchSignal);
    // Events sent to the window reach whatever widget lies under the point at that moment. Sent to
    // the button itself, the second click could not show that the button is gone.
    QWindow *window = view.windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    QCOMPARE(start.count(), 1);
    settle();
}

void TestInitialView::supportPageReachesTheUrlHandler() {
    InitialView view;
    const QString url = manager_->GetWebSiteUrl();
    const QString scheme = QUrl(url).scheme();
    // With a handler set for the scheme the address comes to openUrl() and no browser is started.
    QDesktopServices::setUrlHandler(scheme, this, "openUrl");
    lastUrl_.clear();
    view.on_SupportpageButton_clicked();
    // Removed before the comparisons, because a failing one leaves the function at once and the
    // handler would stay for later tests.
    QDesktopServices::unsetUrlHandler(scheme);
    QCOMPARE(lastUrl_, url);
    // The .invalid domain is reserved and does not resolve, so the address could reach nobody even
    // if a browser did open it.
    QVERIFY(QUrl(url).host().endsWith(QLatin1String(".invalid")));
    settle();
}

void TestInitialView::texts_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("code");
    QTest::newRow("German") << 0 << "de";
    QTest::newRow("English") << 1 << "en";
    QTest::newRow("Czech") << 2 << "cs";
    QTest::newRow("Slovak") << 3 << "sk";
}

// The language is set before the wizard is built and RetranslateTexts() is called directly, so no
// language event is involved. foundCountPlurals() covers the way through the event.
void TestInitialView::texts() {
    QFETCH(int, language);
    QFETCH(QString, code);
    const QHash<QString, QString> wizard = zeb::uitest::translations(code, QStringLiteral("InitialView"));
    const QHash<QString, QString> popup = zeb::uitest::translations(code, QStringLiteral("SaveChannelListView"));
    // With an empty table every lookup would fail one by one; this tells at once that the
    // translations could not be read.
    QVERIFY(!wizard.isEmpty());
    manager_->SetOSDLanguage(language);
    InitialView view;
    view.RetranslateTexts();
    // Each entry pairs an object name with the source text used as key. The trailing and leading
    // spaces belong to the key, and the lookup fails without them.
    const QList<QPair<QString, QString>> expected = {
        {"StartTitle", "Welcome to Brivo Vidlet"}, {"welcomeTitle_2", "Welcome to Brivo Vidlet"},
        {"welcomeSubtitle", "Enjoy all progammes in Full HD \nwith your TV-Stick!"},
        {"LoadingTitle", "The software is loading"}, {"serachTitle", "Before you can start, please perform a"},
        {"ChannelsearchButton", "Channel search      "}, {"SearchRepeatSearchButton", "Channel search      "},
        {"helpTextButton_3", "Require assistance?"}, {"helpLabel1_6", "Find additional information on our website"},
        {"helpLabel2", "and in your"}, {"welcomeStartTitle", "We hope you enjoy Brivo Vidlet."},
        {"welcomeStartButton", "Get started      "}, {"SearchStartButton", "Get started      "},
        {"firstUpdateTitle", "We want to improve your experience, therefore \nwe have optimized the drivers of your TV-Stick. \nBefore you start with the channel search, we ask you to"},
        {"UpdateButton", "Update      "},
        {"UpdateTitle", "We want to improve your experience, therefore \nwe have updated the player software. \nBefore you start with the channel search, we ask you to"},
        {"SearchingTitle", "Searching for channels at the moment..."}, {"CancelSearchButton", "Cancel      "},
        {"SearchFailed_CancelButton", "Cancel      "},
        {"SearchSucceedSubTitle", "Please enjoy Brivo Vidlet in Full HD."},
        {"Search_ChannelSearchLabel", "Still not happy with the result?"},
        {"Search_SaveListLabel", "Do you want to save this channel list?"},
        {"Search_SaveListButton", "Save channel list      "}, {"SearchFailedTitle", "Oops, sorry no channel has been found!"},
        {"SearchFailedSubtitle", "Unfortunately, no channel has been found during the channel search. \nPlease check the connection and the position of your antenna before restarting the..."},
        {"SearchFailed_CancelTitle", "Do you want to repeat the channel search later?"},
        {"SearchRepeatTitleLabel", "You couldn't find any channels\nduring the last search?"},
        {"SearchRepeatSubtitleLabel", "Here some important information regarding your software:"},
        {"SearchRepeatTooltipLabel", "On our website we provide you with detailed information in order to assist you to enjoy Brivo Vidlet\nas soon as possible. After consulting our website, please repeat the channel search again."},
        {"SupportpageButton", "Support page      "}, {"solvaneId", "      Brivo Vidlet ID:"},
        {"softVersion", "/ Software version:"}, {"FirVersion", "/ Firmware version:"}};
    for (const auto &entry : expected) {
        QObject *widget = view.findChild<QObject *>(entry.first);
        QVERIFY2(wizard.contains(entry.second), qPrintable(entry.second));
        QCOMPARE(widget->property("text").toString(), wizard.value(entry.second));
    }
    // This text holds the link's markup around the translated words, so only the parts are looked
    // for and not the whole string.
    QVERIFY(view.customer_account_link_4->text().contains(wizard.value("customer account")));
    QVERIFY(view.customer_account_link_4->text().contains(QLatin1String("#c71222")));
    QCOMPARE(view.saveListView->SaveChannelButton->text(), popup.value("Save      "));
    QCOMPARE(view.saveListView->SaveInputTooltipLabel->text(), popup.value("Save channel list:"));
    // Guards against a table that maps each text to itself, with which all comparisons above would
    // pass untranslated.
    if (language == 0) QVERIFY(wizard.value("Channel search      ") != QLatin1String("Channel search      "));
    // Later tests compare with English texts, so the shared language goes back to 1.
    manager_->SetOSDLanguage(1);
    settle();
}

// The found count in each language's plural form: Czech and Slovak have one for 2 to 4.
void TestInitialView::foundCountPlurals_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label");
    // German and English have no separate form for 2 to 4, so their few and many entries are the
    // same.
    const struct {
        int language;
        const char *code;
        const char *one;
        const char *few;
        const char *many;
    } rows[] = {
        {0, "de", "%1 Sender wurde gefunden", "%1 Sender wurden gefunden", "%1 Sender wurden gefunden"},
        {1, "en", "%1 channel has been found", "%1 channels have been found", "%1 channels have been found"},
        {2, "cs", "Byl nalezen %1 kan\u00e1l", "Byly nalezeny %1 kan\u00e1ly", "Bylo nalezeno %1 kan\u00e1l\u016f"},
        {3, "sk", "Bol n\u00e1jden\u00fd %1 kan\u00e1l", "Boli n\u00e1jden\u00e9 %1 kan\u00e1ly",
         "Bolo n\u00e1jden\u00fdch %1 kan\u00e1lov"},
    };
    for (const auto &row : rows) {
        // The numbers pick out the forms: 1 for one, 2 for few, and 0, 5 and 21 for many.
        for (int n : {0, 1, 2, 5, 21}) {
            // 21 takes the "many" form in Czech and Slovak, as 0 does.
            const char *form = n == 1 ? row.one : (n >= 2 && n <= 4) ? row.few : row.many;
            // For Czech and 2 this gives "Byly nalezeny 2 kanály". The title ends it with an
            // exclamation mark and the label above the tiles with a colon.
            const QString text = QString::fromUtf8(form).arg(n);
            QTest::addRow("%s %d", row.code, n) << row.language << n << text + QLatin1Char('!') << text + QLatin1Char(':');
        }
    }
}

void TestInitialView::foundCountPlurals() {
    QFETCH(int, language);
    QFETCH(int, n);
    QFETCH(QString, title);
    QFETCH(QString, label);
    // One wizard for all rows: a view is slow to build under the sanitizers.
    if (!countView_) countView_ = std::make_unique<InitialView>();
    InitialView &view = *countView_;
    manager_->SetOSDLanguage(language);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    view.SetSearchCount(n);
    QCOMPARE(view.SearchSucceedTitle->text(), title);
    QCOMPARE(view.SearchCountLabel->text(), label);
    // A language change keeps the count.
    manager_->SetOSDLanguage(language == 1 ? 0 : 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QVERIFY(!view.SearchSucceedTitle->text().contains(QLatin1String("%")));
    // The new text must be built from the stored count. A plain retranslation would bring back the
    // source with its %1 or lose the number.
    QVERIFY(view.SearchSucceedTitle->text().contains(QString::number(n)));
    manager_->SetOSDLanguage(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

// ---- progress, counts, tiles ----

void TestInitialView::progressBar_data() {
    // The bar starts at 2 when the search starts. Each report of 0 % still moves it by one, so
    // five of them give 7, and two reports of 3 % give 4. Reports of 97 to 99 leave it where it
    // is, only 100 fills it, and anything above 100 is ignored.
    QTest::addColumn<QList<int>>("percents");
    QTest::addColumn<int>("value");
    QTest::newRow("five at 0 %") << QList<int>{0, 0, 0, 0, 0} << 7;
    QTest::newRow("3 % steps") << QList<int>{3, 3} << 4;
    QTest::newRow("50") << QList<int>{0, 50} << 50;
    QTest::newRow("97-99 hold") << QList<int>{60, 97, 98, 99} << 60;
    QTest::newRow("100 jumps") << QList<int>{60, 97, 100} << 100;
    QTest::newRow("above 100 holds") << QList<int>{40, 101, 255} << 40;
}

void TestInitialView::progressBar() {
    QFETCH(QList<int>, percents);
    QFETCH(int, value);
    InitialView view;
    // Starting a search is what puts the bar at 2; on a fresh view it stands at 3 and the first
    // two rows would come out differently.
    view.on_ChannelsearchButton_clicked();
    for (int percent : percents) view.SetSearchProgress(percent);
    QCOMPARE(view.SearchProgress->value(), value);
    settle();
}

void TestInitialView::countsAndSaveButton_data() {
    QTest::addColumn<int>("names");
    QTest::addColumn<bool>("saveEnabled");
    QTest::newRow("nothing") << 0 << false;
    QTest::newRow("three") << 3 << true;
}

// The names arrive at 50 % and the search ends with an empty report at 100 %. That report adds
// nothing to the count, so whether the list can be saved depends on what was found before.
void TestInitialView::countsAndSaveButton() {
    QFETCH(int, names);
    QFETCH(bool, saveEnabled);
    InitialView view;
    view.StartMenuAutoSearch();
    int total = 0;
    feed(view, *report(50, numbered(names)), total);
    QCOMPARE(view.SearchingListWidget->count(), names);
    QCOMPARE(view.SearchCountLabel->text(), QStringLiteral("%1 channels have been found:").arg(names));
    QCOMPARE(view.SearchSucceedTitle->text(), QStringLiteral("%1 channels have been found!").arg(names));
    feed(view, *report(100, {}), total);
    QCOMPARE(view.Search_SaveListButton->isEnabled(), saveEnabled);
    settle();
}

// The arrow appears when the running count reaches 8. The two reports, 7 and then 1, stop right
// before and right at that limit.
void TestInitialView::rightArrowFromEight() {
    InitialView view;
    view.on_ChannelsearchButton_clicked();
    int total = 0;
    feed(view, *report(10, numbered(7)), total);
    QCOMPARE(view.rightButton->styleSheet(), QStringLiteral("image: none;"));
    feed(view, *report(20, numbered(1)), total);
    // Only the end of the sheet is compared, since the path in front of it depends on where the
    // program is installed.
    QVERIFY(view.rightButton->styleSheet().endsWith(QLatin1String("Resources/skin/image/Initial/arrow-right.png);")));
    // A later, smaller search keeps the arrow.
    view.on_Search_ChannelSearchButton_clicked();
    // A new search counts from zero. Its two services are well below the limit, so the arrow
    // checked next can only be the one left from before.
    total = 0;
    feed(view, *report(100, numbered(2)), total);
    QVERIFY(view.rightButton->styleSheet().contains(QLatin1String("arrow-right.png")));
    settle();
}

// The arrows work without any tiles: going left brings out the right arrow, and going right hides
// it and brings out the left one. They follow the button pressed, not the scroll position, which
// stays at 0.
void TestInitialView::arrowsOnAnEmptyList() {
    InitialView view;
    view.on_leftButton_clicked();
    QVERIFY(view.rightButton->styleSheet().contains(QLatin1String("arrow-right.png")));
    QCOMPARE(view.SearchSucceedListWidget->horizontalScrollBar()->value(), 0);
    view.on_rightButton_clicked();
    QCOMPARE(view.rightButton->styleSheet(), QStringLiteral("image: none;"));
    QVERIFY(view.leftButton->styleSheet().contains(QLatin1String("arrow-left.png")));
    settle();
}

// Each name goes in at the top, within a report as well as between reports. A1, A2 and then B1,
// B2, B3 read from B3 down to A1.
void TestInitialView::tilesNewestFirstInBothLists() {
    InitialView view;
    view.on_ChannelsearchButton_clicked();
    int total = 0;
    feed(view, *report(10, {"A1", "A2"}), total);
    feed(view, *report(20, {"B1", "B2", "B3"}), total);
    for (QListWidget *list : {static_cast<QListWidget *>(view.SearchingListWidget), static_cast<QListWidget *>(view.SearchSucceedListWidget)}) {
        QStringList order;
        for (int row = 0; row < list->count(); ++row) order << tileText(list, row);
        QCOMPARE(order, QStringList({"B3", "B2", "B1", "A2", "A1"}));
    }
    // Oldest first in the wizard's own records.
    QCOMPARE(view.searchingItems.first(), view.SearchingListWidget->item(4));
    // The records run against the rows: with five tiles, record 0 is row 4 and record 4 is row 0.
    // Code that goes from one to the other has to turn the index round.
    QCOMPARE(view.succeedItems.last(), view.SearchSucceedListWidget->item(0));
    settle();
}

// A transmitter's markup is text: shown as its characters, never loading what it names.
void TestInitialView::markupInNamesShownAsText() {
    const QString picture = zeb::uitest::probePicture();
    // Shows that the probe works before its silence is relied on further down.
    QVERIFY(zeb::uitest::richLabelOpens(picture));
    const QStringList names = {QStringLiteral("<h1>X</h1><img src=/etc/hostname>"),
                               QStringLiteral("<u>U</u><hr><img src=%1>").arg(picture)};
    zeb::uitest::OpenWatch watch(picture);
    InitialView view;
    view.resize(1920, 1080);
    view.show();
    view.on_ChannelsearchButton_clicked();
    int total = 0;
    feed(view, *report(50, names), total);
    for (QListWidget *list : {static_cast<QListWidget *>(view.SearchingListWidget), static_cast<QListWidget *>(view.SearchSucceedListWidget)}) {
        // The second name comes first because the newest tile is at the top.
        QCOMPARE(tileText(list, 0), names.at(1));
        QCOMPARE(tileText(list, 1), names.at(0));
        for (int row = 0; row < 2; ++row) {
            auto *tile = qobject_cast<SearchListItem *>(list->itemWidget(list->item(row)));
            QCOMPARE(tile->logoLabel->textFormat(), Qt::PlainText);
            // Painting each tile by itself also covers the result list, whose page is not on
            // screen yet.
            tile->grab();
        }
    }
    // The single-name slot's label likewise.
    const QByteArray name = names.at(1).toUtf8();
    // The slot frees the name it is given, so it must come from the malloc family. The extra
    // zeroed byte ends a name that fills the whole slot.
    char *copy = static_cast<char *>(std::calloc(SEARCH_NAME_SIZE + 1, 1));
    std::memcpy(copy, name.constData(), std::min<int>(name.size(), SEARCH_NAME_SIZE));
    view.SearchingAddChannelNodeDelay(copy);
    // This slot puts a bare QLabel into the row and not a SearchListItem, so the text is read from
    // the label directly.
    auto *label = qobject_cast<QLabel *>(view.SearchingListWidget->itemWidget(view.SearchingListWidget->item(0)));
    QVERIFY(label);
    QCOMPARE(label->text(), names.at(1));
    label->grab();
    QVERIFY(!watch.opened());
    QCOMPARE(label->textFormat(), Qt::PlainText);
    // The result list is painted on its own page only now, so the watch is asked once more
    // afterwards.
    showPage(view, 6);
    view.grab();
    QVERIFY(!watch.opened());
    QFile::remove(picture);
    settle();
}

// A tile takes two fifteenths of the list's visible width, rounded down: 2 * 1376 / 15 is 183.
void TestInitialView::tileGeometry() {
    InitialView view;
    view.resize(1920, 1080);
    view.show();
    showPage(view, 6);
    view.SetScale(0.5);
    // The frame is added on both sides so that the viewport, from which the tile is measured, is
    // exactly 1376 wide.
    view.SearchSucceedListWidget->setFixedSize(1376 + 2 * view.SearchSucceedListWidget->frameWidth(), 81);
    QTest::qWait(10);
    int total = 0;
    feed(view, *report(10, {"Tile"}), total);
    QCOMPARE(view.SearchSucceedListWidget->viewport()->width(), 1376);
    auto *tile = qobject_cast<SearchListItem *>(view.SearchSucceedListWidget->itemWidget(view.SearchSucceedListWidget->item(0)));
    QVERIFY(tile);
    QCOMPARE(tile->maximumWidth(), 183);
    QCOMPARE(tile->width(), 183);
    QCOMPARE(tile->logoLabel->minimumHeight(), 20);
    QCOMPARE(tile->styleSheet(), QStringLiteral("color: rgb(255, 255, 255);"));
    // The list places its rows by the item's size hint, so a hint that differs from the tile would
    // leave gaps or overlaps.
    QCOMPARE(view.SearchSucceedListWidget->item(0)->sizeHint(), tile->size());
    settle();
}

// A report's tiles show in the shown list, and the hidden page's list stays hidden until its page
// shows.
void TestInitialView::tilesShownWithTheirList() {
    InitialView view;
    view.resize(960, 540);
    view.show();
    showPage(view, InitialView::kSearchingPage);
    QVERIFY(view.SearchingListWidget->viewport()->isVisible());
    // isHidden() tells that the viewport itself was hidden, not merely that its page is out of
    // sight.
    QVERIFY(view.SearchSucceedListWidget->viewport()->isHidden());
    int total = 0;
    feed(view, *report(10, {"A1", "A2"}), total);
    QVERIFY(view.SearchingListWidget->viewport()->isVisible());
    QVERIFY(view.SearchingListWidget->itemWidget(view.SearchingListWidget->item(0))->isVisible());
    // Adding tiles must not bring out the viewport of a list whose page is not showing.
    QVERIFY(view.SearchSucceedListWidget->viewport()->isHidden());
    showPage(view, InitialView::kSearchSucceedPage);
    // Switching to the page is what reveals the list again, along with the tiles added while it
    // was hidden.
    QVERIFY(view.SearchSucceedListWidget->itemWidget(view.SearchSucceedListWidget->item(1))->isVisible());
    settle();
}

// On page 6 only the result tiles are fitted to a new width. The searching tiles keep their old
// size, so the two lists can differ for a while.
void TestInitialView::resizeOnPageSixSizesResultTilesOnly() {
    InitialView view;
    view.on_ChannelsearchButton_clicked();
    int total = 0;
    view.SearchingListWidget->setFixedSize(602, 60);
    view.SearchSucceedListWidget->setFixedSize(602, 60);
    feed(view, *report(10, {"One"}), total);
    showPage(view, 6);
    const QSize searchingBefore = view.SearchingListWidget->item(0)->sizeHint();
    view.SearchingListWidget->setFixedSize(1202, 80);
    view.SearchSucceedListWidget->setFixedSize(1202, 80);
    // Both lists get the event by hand, so the test does not depend on when the layout would send
    // one. The searching list gets it too, to show that it does not react on this page.
    QResizeEvent resize(QSize(1202, 80), QSize(602, 60));
    QCoreApplication::sendEvent(view.SearchSucceedListWidget, &resize);
    QCoreApplication::sendEvent(view.SearchingListWidget, &resize);
    view.ListWidgetResize();
    QCOMPARE(view.SearchingListWidget->item(0)->sizeHint(), searchingBefore);
    // The same two fifteenths as in tileGeometry(): a viewport 1200 wide would give tiles of 160.
    QCOMPARE(view.SearchSucceedListWidget->item(0)->sizeHint().width(), 2 * view.SearchSucceedListWidget->viewport()->width() / 15);
}

void TestInitialView::namesAsText_data() {
    // The column holds raw bytes as they stand in a report. The ISO 8859-2 row gives its length of
    // 17 because the second byte is a zero, which would end a C string. It writes the letter e as
    // \x65, since a plain e would be read as part of the \xC8 before it.
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QString>("shown");
    QByteArray full(128, 'x');
    // Different first and last letters show whether a byte at either end is lost when the name
    // fills the slot.
    full[0] = 'N';
    full[127] = 'Z';
    QTest::newRow("128 bytes, no terminator") << full << QString::fromLatin1(full);
    // 0x10 0x00 0x02: ISO 8859-2, "Česká" with C-caron 0xC8 and a-acute 0xE1.
    QTest::newRow("ISO 8859-2 selector") << QByteArray("\x10\x00\x02\xC8\x65sk\xE1 televize", 17)
                                         << QStringLiteral("Česká televize");
    QTest::newRow("path-like name") << QByteArray("/dev/stdin") << QStringLiteral("/dev/stdin");
    QTest::newRow("local picture name") << QByteArray("../../../../../usr/share/pixmaps/debian-logo.png")
                                        << QStringLiteral("../../../../../usr/share/pixmaps/debian-logo.png");
}

// Names from the air are text, never a file to load.
void TestInitialView::namesAsText() {
    QFETCH(QByteArray, slot);
    QFETCH(QString, shown);
    InitialView view;
    view.on_ChannelsearchButton_clicked();
    // The bytes are put into the slot directly, since report() takes QString names and would
    // encode them as UTF-8.
    auto info = report(10, {});
    info->m_wTvCount = 1;
    std::memcpy(info->m_pbTvNames[0], slot.constData(), std::min<int>(slot.size(), SEARCH_NAME_SIZE));
    int total = 0;
    feed(view, *info, total);
    for (QListWidget *list : {static_cast<QListWidget *>(view.SearchingListWidget), static_cast<QListWidget *>(view.SearchSucceedListWidget)}) {
        auto *tile = qobject_cast<SearchListItem *>(list->itemWidget(list->item(0)));
        QCOMPARE(tile->logoLabel->text(), shown);
        // An empty style sheet means that no picture was set, so the path-like names were not
        // taken for image files.
        QCOMPARE(tile->logoLabel->styleSheet(), QString());
    }
    // The unconnected single-name slot takes a malloc'd, NUL-terminated name (so no 0x10 0x00 n
    // selector) and frees it.
    if (slot.startsWith(QByteArray("\x10\x00", 2))) return settle();
    // One zeroed byte more than the slot size ends even the name of 128 bytes.
    char *copy = static_cast<char *>(std::calloc(SEARCH_NAME_SIZE + 1, 1));
    std::memcpy(copy, slot.constData(), std::min<int>(slot.size(), SEARCH_NAME_SIZE));
    view.SearchingAddChannelNodeDelay(copy);
    auto *label = qobject_cast<QLabel *>(view.SearchingListWidget->itemWidget(view.SearchingListWidget->item(0)));
    QVERIFY(label);
    QCOMPARE(label->text(), shown);
    settle();
}

// The tile for "3Sat" finds 3sat.png although the case differs. The other file exists but cannot
// be read as a picture, and its tile has to fall back to the name.
void TestInitialView::logoFromTheSkin() {
    const QString logos = manager_->GetSkinPath() + QStringLiteral("ChannelLogo/");
    QDir().mkpath(logos);
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(logos + QStringLiteral("3sat.png")));
    QVERIFY(zeb::uitest::writeFile(logos + QStringLiteral("Anixe-HD.png"), "not a picture"));
    InitialView view;
    view.on_ChannelsearchButton_clicked();
    int total = 0;
    feed(view, *report(10, {"3Sat", "Anixe HD"}), total);
    const QString withLogo = tileText(view.SearchSucceedListWidget, 1);
    auto *tile = qobject_cast<SearchListItem *>(view.SearchSucceedListWidget->itemWidget(view.SearchSucceedListWidget->item(1)));
    // Picture and text exclude each other: with a logo the label's text is empty and the image
    // comes from the style sheet. 3Sat was reported first, so its tile is in row 1.
    QCOMPARE(withLogo, QString());
    QVERIFY(tile->logoLabel->styleSheet().startsWith(QLatin1String("QLabel{image: url(")));
    QVERIFY(tile->logoLabel->styleSheet().contains(QLatin1String("ChannelLogo/3sat.png")));
    QCOMPARE(tileText(view.SearchSucceedListWidget, 0), QStringLiteral("Anixe HD"));
    settle();
}

// The report claims 300 services but has only 100 names. The tiles must stop at the names; going
// by the claimed number would read past the slots.
void TestInitialView::countAboveTheSlots() {
    InitialView view;
    view.on_ChannelsearchButton_clicked();
    auto info = report(10, numbered(100), 300);
    int total = 0;
    feed(view, *info, total);
    QCOMPARE(view.SearchingListWidget->count(), 100);
    QCOMPARE(view.SearchSucceedListWidget->count(), 100);
    QCOMPARE(tileText(view.SearchingListWidget, 0), QStringLiteral("Channel 99"));
    settle();
}

// Opening a FIFO for reading waits until someone writes to it. If a tile tried to open the name as
// a file, the test would hang here and not merely fail.
void TestInitialView::fifoNamedServiceShowsAtOnce() {
    const QString fifo = zeb::uitest::homePath() + QStringLiteral("/service.fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    InitialView view;
    view.on_ChannelsearchButton_clicked();
    int total = 0;
    feed(view, *report(10, {fifo}), total);
    QCOMPARE(tileText(view.SearchingListWidget, 0), fifo);
    QFile::remove(fifo);
    settle();
}

// ---- saving ----

void TestInitialView::saveUnderNames_data() {
    // As paths these names would leave the list folder, hide in it, nest inside it or be too long
    // for a file name. The folder is therefore never named after the list; the name only leads to
    // it through the database.
    QTest::addColumn<QString>("name");
    QTest::newRow("../up") << "../up";
    QTest::newRow("/abs") << "/abs";
    QTest::newRow(".hidden") << ".hidden";
    QTest::newRow("a/b") << "a/b";
    QTest::newRow("..") << "..";
    QTest::newRow("reserved") << InitialView::kReservedListName;
    QTest::newRow("32767 characters") << QString(32767, QLatin1Char('n'));
}

// Compares the folders before and after the save. Exactly one new list folder may appear, named by
// digits alone, and the name given by the user must lead to it in the database, in the manager and
// in the JSON file.
void TestInitialView::saveUnderNames() {
    QFETCH(QString, name);
    const QString listRoot = manager_->GetChannelListPath();
    const QString data = manager_->GetDataPath();
    // Hidden entries are listed as well, or a folder made for ".hidden" would go unnoticed.
    const QStringList dataBefore = QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QStringList listsBefore = QDir(listRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    InitialView view;
    QSignalSpy saved(&view, &InitialView::SaveChannelListSignale);
    view.SaveChannelListSlot(name);
    QCOMPARE(saved.count(), 1);
    QStringList listsAfter = QDir(listRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Folders from earlier rows and tests are still there, so they are taken out and only the new
    // one remains.
    for (const QString &old : listsBefore) listsAfter.removeAll(old);
    QCOMPARE(listsAfter.size(), 1);
    // Four digits, five pairs and a group of three, joined by underscores; nothing of the list's
    // name may show up in it.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d{3}$")).match(listsAfter.first()).hasMatch());
    const QString folder = ChnanelListDataBase::GetInstance()->GetChannelListPath(name);
    // Both sides are made absolute so that a trailing slash makes no difference.
    QCOMPARE(QDir(folder).absolutePath(), QDir(listRoot + listsAfter.first()).absolutePath());
    QCOMPARE(manager_->GetCurrentChannelList(), folder);
    QStringList dataAfter = QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &old : dataBefore) dataAfter.removeAll(old);
    // Configure is where the list names are stored, so it is the one entry a save may add beside
    // the lists.
    QVERIFY2(dataAfter.isEmpty() || dataAfter == QStringList{QStringLiteral("Configure")}, qPrintable(dataAfter.join(',')));
    const QJsonDocument json = QJsonDocument::fromJson(zeb::uitest::readFile(data + QStringLiteral("Configure/ChannelListName.json")));
    bool found = false;
    for (const QJsonValue &entry : json.array()) found |= entry.toObject().value(name).toString() == folder;
    // The names may be stored as an array of objects or as a single object; either form is
    // accepted as long as the name maps to the folder.
    if (!json.isArray()) found = json.object().value(name).toString() == folder;
    QVERIFY(found);
    settle();
}

// Saving under a known name writes into the folder it already has. Two saves therefore add one
// folder, and the path in the database stays the same.
void TestInitialView::sameNameTwiceOneFolder() {
    InitialView view;
    const QString listRoot = manager_->GetChannelListPath();
    const int before = QDir(listRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    view.SaveChannelListSlot(QStringLiteral("Twice"));
    const QString first = ChnanelListDataBase::GetInstance()->GetChannelListPath(QStringLiteral("Twice"));
    view.SaveChannelListSlot(QStringLiteral("Twice"));
    QCOMPARE(ChnanelListDataBase::GetInstance()->GetChannelListPath(QStringLiteral("Twice")), first);
    QCOMPARE(QDir(listRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), before + 1);
    settle();
}

// The database still knows the name after its folder is gone. The second save must make that same
// folder again, not rely on it being there.
void TestInitialView::knownNameFolderRemoved() {
    InitialView view;
    view.SaveChannelListSlot(QStringLiteral("Removed"));
    const QString folder = ChnanelListDataBase::GetInstance()->GetChannelListPath(QStringLiteral("Removed"));
    QVERIFY(QDir(folder).removeRecursively());
    view.SaveChannelListSlot(QStringLiteral("Removed"));
    QVERIFY(QFileInfo(folder).isDir());
    settle();
}

// A plain file in place of the list folder makes every attempt to create a folder under it fail,
// even for root, whom file permissions would not stop.
void TestInitialView::channelListIsAPlainFile() {
    const QString listRoot = QDir(manager_->GetChannelListPath()).absolutePath();
    const QString moved = listRoot + QStringLiteral(".aside");
    QVERIFY(QDir().rename(listRoot, moved));
    QVERIFY(zeb::uitest::writeFile(listRoot, "plain"));
    const QString current = manager_->GetCurrentChannelList();
    const QByteArray jsonBefore = zeb::uitest::readFile(manager_->GetDataPath() + QStringLiteral("Configure/ChannelListName.json"));
    const int count = ChnanelListDataBase::GetInstance()->GetCount();
    InitialView view;
    QSignalSpy saved(&view, &InitialView::SaveChannelListSignale);
    // The warning is part of the expected result: QtTest fails the test if the announced message
    // does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot make the channel list folder")));
    view.SaveChannelListSlot(QStringLiteral("Nowhere"));
    // Nothing was saved: the window must not take the list as saved into the list in use.
    QCOMPARE(saved.count(), 0);
    // A failed save must leave no trace, neither a name that leads nowhere nor a changed current
    // list. The database, the manager and the file on disk are therefore all compared.
    QCOMPARE(ChnanelListDataBase::GetInstance()->GetCount(), count);
    QVERIFY(!ChnanelListDataBase::GetInstance()->IsChannelListExist(QStringLiteral("Nowhere")));
    QCOMPARE(manager_->GetCurrentChannelList(), current);
    QCOMPARE(zeb::uitest::readFile(manager_->GetDataPath() + QStringLiteral("Configure/ChannelListName.json")), jsonBefore);
    // The real folder is put back, as the tests that follow save into it.
    QVERIFY(QFile::remove(listRoot));
    QVERIFY(QDir().rename(moved, listRoot));
    settle();
}

// Getting started without saving first still saves the list, under the reserved name. That name is
// removed beforehand so that finding it afterwards proves this click made it.
void TestInitialView::getStartedWithoutSaveUsesTheReservedName() {
    ChnanelListDataBase::GetInstance()->RemoveChannelList(QString::fromLatin1(InitialView::kReservedListName));
    InitialView view;
    QSignalSpy order(&view, &InitialView::SaveChannelListSignale);
    QSignalSpy start(&view, &InitialView::GetStartSignal);
    view.on_SearchStartButton_clicked();
    QCOMPARE(order.count(), 1);
    QCOMPARE(start.count(), 1);
    const QString reserved = ChnanelListDataBase::GetInstance()->GetChannelListPath(QString::fromLatin1(InitialView::kReservedListName));
    QVERIFY(!reserved.isEmpty());
    // After a user save, get-started saves under that name again.
    view.saveListView->ChannelListNameLineEdit->setText(QStringLiteral("Wohnzimmer"));
    // Goes through the popup as a user would, so the way from its button to the wizard's save is
    // tested too.
    view.saveListView->SaveChannelButton->click();
    const QString named = ChnanelListDataBase::GetInstance()->GetChannelListPath(QStringLiteral("Wohnzimmer"));
    view.on_SearchStartButton_clicked();
    QCOMPARE(manager_->GetCurrentChannelList(), named);
    // The wizard remembers the user's name, and the second start uses it. Falling back to the
    // reserved name would move the current list away from the one just saved.
    QCOMPARE(view.savedListName, QStringLiteral("Wohnzimmer"));
    settle();
}

void TestInitialView::popupPlacementAndClosing() {
    InitialView view;
    view.resize(1920, 1080);
    view.show();
    showPage(view, 6);
    view.on_Search_SaveListButton_clicked();
    QVERIFY(view.saveListView->isVisible());
    const int h = view.Search_SaveListButton->height();
    // The popup is measured by the button's height with whole numbers: a button 60 high gives 600
    // by 140.
    QCOMPARE(view.saveListView->size(), QSize(10 * h, 7 * h / 3));
    // The position is in the coordinates of the result page, which puts the popup's corner on that
    // of the button.
    QCOMPARE(view.saveListView->pos(), view.Search_SaveListButton->mapTo(view.SearchSucceedPage, QPoint(0, 0)));
    view.resize(960, 540);
    view.SetScale(0.5);
    QTest::qWait(20);
    // The new size of the button is taken over when the view lays out and paints, so both are
    // given the chance before measuring again.
    view.repaint();
    const int h2 = view.Search_SaveListButton->height();
    QCOMPARE(view.saveListView->size(), QSize(10 * h2, 7 * h2 / 3));
    QCOMPARE(view.saveListView->pos(), view.Search_SaveListButton->mapTo(view.SearchSucceedPage, QPoint(0, 0)));
    // The point lies outside the popup, and a click there closes it. The flag is checked along
    // with the visibility, since the two have to agree.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(!view.saveListView->isVisible());
    QVERIFY(!view.saveListShown);
}

// ---- scale ----

void TestInitialView::scaleSheets_data() {
    // Sizes are multiplied by the factor and cut to whole pixels: at 0.5 a font of 50 becomes 25,
    // padding of 14 and 22 becomes 7 and 11, and the list height of 81 becomes 40, not 41.
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("label18");
    QTest::addColumn<int>("listHeight");
    QTest::addColumn<QSize>("movie");
    QTest::newRow("1") << 1.0 << "font-size: 50px;" << "font-size: 24px;padding:  14px 22px  14px 22px;"
                       << "font-size: 18px;" << 81 << QSize(100, 100);
    QTest::newRow("0.5") << 0.5 << "font-size: 25px;" << "font-size: 12px;padding:  7px 11px  7px 11px;"
                         << "font-size: 9px;" << 40 << QSize(50, 50);
}

// SetScale() styles the page that is showing, so page 6 comes up first. The other pages get their
// sheets when they are shown, from the factor kept since then.
void TestInitialView::scaleSheets() {
    QFETCH(double, factor);
    QFETCH(QString, title);
    QFETCH(QString, button);
    QFETCH(QString, label18);
    QFETCH(int, listHeight);
    QFETCH(QSize, movie);
    InitialView view;
    view.resize(1920, 1080);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    showPage(view, 6);
    view.SetScale(factor);
    QCOMPARE(view.SearchSucceedTitle->styleSheet(), title);
    QCOMPARE(view.SearchStartButton->styleSheet(), button);
    QCOMPARE(view.Search_SaveListLabel->styleSheet(), label18);
    QCOMPARE(view.HelpButton_3->styleSheet(), QStringLiteral("font-size: %1px;").arg(int(20 * factor)));
    QCOMPARE(view.loadingMovie.scaledSize(), movie);
    view.resize(800, 600);
    // The list heights are not set by SetScale() itself. They are applied in the paint that
    // follows a resize, so both steps are needed before reading them.
    view.repaint();
    QCOMPARE(view.SearchingListWidget->height(), listHeight);
    QCOMPARE(view.SearchSucceedListWidget->height(), listHeight);
    showPage(view, 0);
    QCOMPARE(view.StartTitle->styleSheet(), QStringLiteral("font-size: %1px;").arg(int(60 * factor)));
    QCOMPARE(view.StartSubtitle->styleSheet(), QStringLiteral("font-size: %1px;").arg(int(34 * factor)));
    showPage(view, 7);
    // On this page the font size sits on the page widget itself, from which its children take it.
    QCOMPARE(view.SearchFailedPage->styleSheet(), QStringLiteral("font-size: %1px;").arg(int(50 * factor)));
}

// These two pages have no widgets in the stack, so a new scale leaves the sheets of page 6 at 50
// pixels. The movie, the save popup and the progress bar belong to no single page and must follow
// the factor all the same.
void TestInitialView::scaleOnPagesNineAndTen() {
    for (int page : {9, 10}) {
        InitialView view;
        showPage(view, 6);
        view.SetScale(1.0);
        showPage(view, page);
        view.SetScale(0.5);
        QCOMPARE(view.SearchSucceedTitle->styleSheet(), QStringLiteral("font-size: 50px;"));
        QCOMPARE(view.loadingMovie.scaledSize(), QSize(50, 50));
        QCOMPARE(view.saveListView->SaveChannelButton->styleSheet(), QStringLiteral("font-size: 12px;padding:  7px 11px  7px 11px;"));
        QVERIFY(view.SearchProgress->styleSheet().contains(QLatin1String("border-radius")));
    }
}

// Only a paint after a resize sets the list height. The odd value 33 survives a plain repaint and
// goes back to 81 once the window has changed its size; setting it in every paint would risk an
// endless round of layout and painting.
void TestInitialView::paintWithoutResizeKeepsHeights() {
    InitialView view;
    view.resize(1920, 1080);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.repaint();
    QCOMPARE(view.SearchingListWidget->height(), 81);
    view.SearchingListWidget->setFixedHeight(33);
    view.repaint();
    QCOMPARE(view.SearchingListWidget->height(), 33);
    view.resize(1900, 1000);
    view.repaint();
    QCOMPARE(view.SearchingListWidget->height(), 81);
}

ZEB_QTEST_MAIN(TestInitialView)
#include "tst_initialview.moc"
