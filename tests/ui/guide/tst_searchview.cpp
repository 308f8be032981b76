// The SEARCH page with result lists filled by the test: the grids' rows and heights, the filtered
// channels, which service a channel tile reports, the programme tiles' click buffers, the states and
// their pages, the no-result line as plain text, and the texts in the four languages.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include "ComponentPart.h"
#include "ks_task.h"
#include "playlistdatabase.h"
#include "searchiconlist.h"
#include "searchlogoiconlist.h"
#include "searchthread.h"
#include "searchview.h"
#include "settings.h"
#include "tvguideiconlistitem.h"
#include "zeb_uitest.h"
#include "zebcontroller.h"
#include "zebplayermanager.h"

namespace {

// Each text gets a buffer of its own, so a record does not point into a temporary QByteArray such
// as the joined "Sendung 0".
char *Text(const QByteArray &bytes) { return search::CopyText(bytes.constData(), bytes.size()); }

// A channel of the results with its name and the given number of programmes.
pSearchListItemInfo_t Entry(u16 sid, const QByteArray &name, int programmes) {
    // Value-initialised, so channel and programmes start as null pointers; the checks below and
    // the entry without a name rely on that.
    auto *entry = new SearchListItemInfo{};
    entry->service.m_dwNetId = 8468;
    entry->service.m_dwTsId = 1;
    entry->service.m_dwServiceId = sid;
    // A null name, as from QByteArray(), leaves the channel pointer null. An empty but non-null
    // name would still make a channel record.
    if (!name.isNull()) {
        entry->channel = search::NewRecord();
        entry->channel->channelsName = Text(name);
        entry->channel->logPicData = Text("DefaultLogo.png");
    }
    for (int i = 0; i < programmes; ++i) {
        // The list is made with the first programme, so an entry with 0 programmes keeps a null
        // list pointer instead of an empty list.
        if (!entry->programmes) entry->programmes = new QList<ChannelsItem *>;
        ChannelsItem *programme = search::NewRecord();
        programme->eventName = Text("Sendung " + QByteArray::number(i));
        programme->startTimeChr = Text("20:15");
        programme->endTimeChr = Text("21:45");
        // Starts lie 6000 s apart and each programme runs 5400 s, which leaves a gap of 600 s:
        // programme 1 runs from 1006000 to 1011400. The clock texts above are the same for every
        // programme and are not derived from these numbers.
        programme->eventStart = 1000000 + i * 6000;
        programme->duration = 5400;
        programme->eventEnd = programme->eventStart + 5400;
        entry->programmes->append(programme);
    }
    return entry;
}

}  // namespace

// Each test makes its own SearchView, and results go in through load() rather than through a
// search. The player manager with its OSD language is shared by the whole run, which is why the
// language tests end by setting language 1.
class TestSearchView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void gridRows_data();
    void gridRows();
    void filteredChannelsAndTileRows();
    void programmeClickHandsOutCopies();
    void tilesBuiltAsTheyComeIntoView();
    void nothingFoundIsPlainText();
    void searchingRefusesAndSpacesStartNothing();
    void texts_data();
    void texts();
    void languageChangeKeepsTheShownPage();

private:
    // Whether every row in view has its tile, at the row's place.
    static bool rowsInViewHaveTiles(SearchIconList *tiles);
    // Counts through HasTile(), which only looks. Tile() would build the tile it is asked for and
    // so change the number being measured.
    static int builtTiles(SearchIconList *tiles);
    // The entries pass into the view's result list; the caller does not release them. It can be
    // called again on the same view, since it empties the earlier results first.
    static void load(SearchView &view, const QList<pSearchListItemInfo_t> &entries, const QString &text);
};

void TestSearchView::initTestCase() {
    // The signals carry pointers to these types. QSignalSpy can record such arguments, and value()
    // can read them back, only when the types are known to the meta-object system.
    qRegisterMetaType<dvb_service_t *>("dvb_service_t*");
    qRegisterMetaType<pChannelsItem>("pChannelsItem");
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
}

void TestSearchView::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestSearchView::load(SearchView &view, const QList<pSearchListItemInfo_t> &entries, const QString &text) {
    // The old results, the widgets of both grids and the list of channel tiles are emptied one by
    // one before the new entries go in. Anything left from an earlier load would be counted
    // together with the new rows.
    view.ClearResults();
    view.findChild<SearchLogoIconList *>(QStringLiteral("channellistWidget"))->RemoveAllLogos();
    view.findChild<SearchIconList *>(QStringLiteral("TvShowlistWidget"))->RemoveAllTiles();
    view.m_channelTiles.clear();
    *view.m_resultList = entries;
    // Called directly and not through a queued signal, so the state and the item counts can be
    // compared as soon as load() returns.
    view.loadUISlot(text);
}

// With three tiles to a row the rows are the count divided by three, rounded up: 3 tiles still
// fill one row, 4 need a second and 7 a third.
void TestSearchView::gridRows_data() {
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("channelRows");
    QTest::addColumn<int>("programmeRows");
    QTest::newRow("1 tile") << 1 << 1 << 1;
    QTest::newRow("3 tiles") << 3 << 1 << 1;
    QTest::newRow("4 tiles") << 4 << 2 << 2;
    QTest::newRow("7 tiles") << 7 << 3 << 3;
}

void TestSearchView::gridRows() {
    QFETCH(int, channels);
    QFETCH(int, channelRows);
    QFETCH(int, programmeRows);
    SearchView view;
    // The width decides how many tiles fit side by side, so the expected rows hold for this page
    // width.
    view.resize(864, 1000);
    view.show();
    QList<pSearchListItemInfo_t> entries;
    // One programme for each channel gives both grids the same number of tiles, so one count
    // serves for both.
    for (int i = 0; i < channels; ++i) entries << Entry(static_cast<u16>(0x100 + i), "Kanal " + QByteArray::number(i), 1);
    load(view, entries, QStringLiteral("Kanal"));
    auto *logos = view.findChild<SearchLogoIconList *>(QStringLiteral("channellistWidget"));
    auto *tiles = view.findChild<SearchIconList *>(QStringLiteral("TvShowlistWidget"));
    QCOMPARE(logos->count(), channels);
    QCOMPARE(tiles->count(), channels);
    // A channel row is 98 pixels high, so 7 channels in 3 rows need 294 pixels.
    QCOMPARE(logos->height(), channelRows * 98);
    QCOMPARE(view.SearchStateValue(), int(SearchView::ResultsShown));
    QVERIFY(!view.findChild<QWidget *>(QStringLiteral("ChannelsWidget"))->isHidden());
    // The rows really wrap at three tiles: the last tile stands in the last row.
    QTRY_COMPARE(logos->visualItemRect(logos->item(channels - 1)).top(), (channelRows - 1) * 98);
    // For 7 tiles the last one stands in row index 2, at 344 here and at 196 among the channels.
    // The comparison is retried because the item views may lay out their items only once events
    // are processed.
    QTRY_COMPARE(tiles->visualItemRect(tiles->item(channels - 1)).top(), (programmeRows - 1) * 172);
}

void TestSearchView::filteredChannelsAndTileRows() {
    SearchView view;
    // Five entries cover the cases: plain names, no channel record, "(Internet)" with a capital I,
    // and "(internet)" in small letters without programmes. Channel tiles remain for 0x101, 0x104
    // and 0x105. The two programme tiles come from 0x101 and 0x105, as the two programmes of the
    // nameless entry get none.
    QList<pSearchListItemInfo_t> entries{Entry(0x101, "Zeb Eins", 1), Entry(0x102, QByteArray(), 2),
                                         Entry(0x103, "Zeb (Internet)", 1), Entry(0x104, "Zeb (internet)", 0),
                                         Entry(0x105, "Zeb Drei", 1)};
    load(view, entries, QStringLiteral("Zeb"));
    auto *logos = view.findChild<SearchLogoIconList *>(QStringLiteral("channellistWidget"));
    QCOMPARE(logos->count(), 3);
    QCOMPARE(view.findChild<SearchIconList *>(QStringLiteral("TvShowlistWidget"))->count(), 2);
    QCOMPARE(view.m_resultList->size(), 4);  // the "(Internet)" entry is gone, the nameless one stays
    QSignalSpy tuned(&view, &SearchView::ChannelsListItemClickedSig);
    // Row 2 is the third channel tile, service 0x105, although the nameless entry before it makes
    // it the fourth in the result list. A row must therefore be looked up among the tiles, not
    // among the results. Row 3 has no tile and must not emit.
    view.ChannelsListItemClickedSlot(2);
    view.ChannelsListItemClickedSlot(3);
    QCOMPARE(tuned.count(), 1);
    // The signal carries the service id as a signed short; the cast back to u16 makes the
    // comparison hold for ids above 0x7fff too.
    QCOMPARE(static_cast<u16>(tuned.at(0).at(2).value<short>()), u16{0x105});
    QCOMPARE(logos->selectionMode(), QAbstractItemView::NoSelection);
}

void TestSearchView::programmeClickHandsOutCopies() {
    SearchView view;
    load(view, {Entry(0x101, "Zeb Eins", 2)}, QStringLiteral("Zeb"));
    auto *tiles = view.findChild<SearchIconList *>(QStringLiteral("TvShowlistWidget"));
    QCOMPARE(tiles->count(), 2);
    QSignalSpy clicked(&view, &SearchView::TvShowsItemClickedSig);
    // Row 1 is clicked twice, so a tile must still have its complete data after it has handed it
    // out once.
    for (int row : {0, 1, 1}) tiles->TvShowsItemClicked(tiles->item(row));
    QCOMPARE(clicked.count(), 3);
    // The spy keeps the pointers and not what they point to, so the service and the programme read
    // here have to outlive the click that delivered them.
    const auto *service = clicked.at(2).at(0).value<dvb_service_t *>();
    const auto *programme = clicked.at(2).at(1).value<pChannelsItem>();
    QCOMPARE(service->m_dwServiceId, u16{0x101});
    QCOMPARE(QByteArray(programme->eventName), QByteArray("Sendung 1"));
    // Entry() sets the channel name on the channel record only, so finding it in the programme
    // shows that it was filled in from the channel.
    QCOMPARE(QByteArray(programme->channelsName), QByteArray("Zeb Eins"));
    QCOMPARE(tiles->Tile(0)->TitleLabel()->text(), QStringLiteral("Sendung 0"));
}

bool TestSearchView::rowsInViewHaveTiles(SearchIconList *tiles) {
    // The visible region is clipped by the parents, so it covers just the part of the list that
    // the surrounding scroll area shows. For a hidden view it is empty, no row intersects it and
    // the result is true, so the view has to be on screen first.
    const QRect shown = tiles->viewport()->visibleRegion().boundingRect();
    for (int row = 0; row < tiles->count(); ++row) {
        const QRect place = tiles->visualItemRect(tiles->item(row));
        // A row that is only partly in view counts as shown and needs its tile.
        if (!place.intersects(shown)) {
            continue;
        }
        const QWidget *tile = tiles->itemWidget(tiles->item(row));
        // The geometry is compared as well, because a tile that exists but has not been moved to
        // its row would otherwise pass.
        if (!tile || !tile->isVisible() || tile->geometry() != place) {
            return false;
        }
    }
    return true;
}

int TestSearchView::builtTiles(SearchIconList *tiles) {
    int built = 0;
    for (int row = 0; row < tiles->count(); ++row) built += tiles->HasTile(row) ? 1 : 0;
    return built;
}

// Tiles are built for the rows that come into view: after the results arrive, after scrolling,
// after the page grows, and when a tile is asked for; a new search starts from none.
void TestSearchView::tilesBuiltAsTheyComeIntoView() {
    constexpr int kProgrammes = 60;  // 20 rows of three
    SearchView view;
    // Twenty rows of 172 pixels make 3440, far more than this height shows, so most rows start out
    // of view.
    view.resize(864, 753);
    view.show();
    // Until the window is exposed the visible region can be empty, and the checks on rows in view
    // would pass without testing a row.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    load(view, {Entry(0x101, "Zeb Eins", kProgrammes)}, QStringLiteral("Zeb"));
    auto *tiles = view.findChild<SearchIconList *>(QStringLiteral("TvShowlistWidget"));
    QCOMPARE(tiles->count(), kProgrammes);
    // No events are processed between load() and this check, so the tiles in view have to be there
    // by the time load() returns.
    QVERIFY(rowsInViewHaveTiles(tiles));
    QVERIFY(tiles->HasTile(0));
    QVERIFY(!tiles->HasTile(kProgrammes - 1));
    const int first = builtTiles(tiles);
    // A loose bound: it shows that building is limited to a part of the rows without tying the
    // test to an exact number.
    QVERIFY(first < kProgrammes / 2);

    QScrollBar *scroll = view.findChild<QScrollArea *>(QStringLiteral("scrollArea"))->verticalScrollBar();
    // Jumping to the middle and then to the end brings in rows that were not next to the ones
    // already built. Each check follows at once, so the tiles must be built while the scroll value
    // changes.
    scroll->setValue(scroll->maximum() / 2);
    QVERIFY(rowsInViewHaveTiles(tiles));
    scroll->setValue(scroll->maximum());
    QVERIFY(rowsInViewHaveTiles(tiles));
    QVERIFY(tiles->HasTile(kProgrammes - 1));
    QCOMPARE(tiles->Tile(kProgrammes - 1)->TitleLabel()->text(), QStringLiteral("Sendung %1").arg(kProgrammes - 1));

    scroll->setValue(0);
    // Growing from 753 to 1400 pixels at the top brings further rows into view without any
    // scrolling.
    view.resize(864, 1400);
    QVERIFY(rowsInViewHaveTiles(tiles));
    // The jumps have passed over rows that were not in view at any time, so some must still be
    // without a tile. The search for such a row below depends on it.
    QVERIFY(builtTiles(tiles) < kProgrammes);

    // Asked for, a tile out of view is built with its record.
    int row = 0;
    while (row < kProgrammes && tiles->HasTile(row)) ++row;
    QVERIFY(row < kProgrammes);
    dvb_service_t service{};
    ChannelsItem copy{};
    // Both structures are filled by the call. The texts in the copy belong to the caller, hence
    // the five frees after the comparisons.
    tiles->Tile(row)->GetServiceInfo(&service, &copy);
    QCOMPARE(service.m_dwServiceId, u16{0x101});
    QCOMPARE(QByteArray(copy.eventName), "Sendung " + QByteArray::number(row));
    for (char *text : {copy.logPicData, copy.channelsName, copy.eventName, copy.startTimeChr, copy.endTimeChr}) {
        KS_Free(text);
    }

    // Removing a row keeps the rows after it with their own records.
    tiles->RemoveTile(0);
    QCOMPARE(tiles->Tile(0)->TitleLabel()->text(), QStringLiteral("Sendung 1"));

    load(view, {Entry(0x102, "Zeb Zwei", 4)}, QStringLiteral("Zeb"));
    QCOMPARE(tiles->count(), 4);
    // Four programmes take two rows, 344 pixels, and fit in the enlarged page, so each of them has
    // a tile and none is left from the earlier sixty.
    QCOMPARE(builtTiles(tiles), 4);
    QVERIFY(rowsInViewHaveTiles(tiles));
}

void TestSearchView::nothingFoundIsPlainText() {
    SearchView view;
    // The search text looks like markup. A QLabel left to detect the format itself could render it
    // as rich text, while as plain text it shows the characters as typed.
    load(view, {}, QStringLiteral("<img src=x>"));
    QCOMPARE(view.SearchStateValue(), int(SearchView::NothingFound));
    auto *stack = view.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    QCOMPARE(stack->currentIndex(), 2);
    auto *line = view.findChild<QLabel *>(QStringLiteral("SearchResultLabel"));
    QCOMPARE(line->textFormat(), Qt::PlainText);
    QCOMPARE(line->text(), QStringLiteral("Sorry! 0 result found for \"<img src=x>\"!"));
}

void TestSearchView::searchingRefusesAndSpacesStartNothing() {
    SearchView view;
    QSignalSpy started(&view, &SearchView::SearchOperate);
    auto *edit = view.findChild<QLineEdit *>(QStringLiteral("SearchlineEdit"));
    // Three spaces hold nothing to search for, so Return must neither emit SearchOperate nor move
    // the state to Searching.
    edit->setText(QStringLiteral("   "));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(started.count(), 0);
    QCOMPARE(view.SearchStateValue(), int(SearchView::ResultsShown));
    // A search the worker has not answered yet: Return and the button do nothing more.
    view.SetSearchState(SearchView::Searching);
    edit->setText(QStringLiteral("Zeb"));
    QTest::keyClick(edit, Qt::Key_Return);
    view.findChild<QPushButton *>(QStringLiteral("SearchBt"))->click();
    QCOMPARE(started.count(), 0);
    view.SetSearchState(SearchView::ResultsShown);
    // A second spy starts from zero and so counts only the search that is meant to start.
    QSignalSpy finished(&view, &SearchView::SearchOperate);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("Zeb"));
    QCOMPARE(view.SearchStateValue(), int(SearchView::Searching));
    // This search really runs, so the test waits for its answer before the view is destroyed.
    // Either outcome will do, results or nothing found.
    QTRY_VERIFY_WITH_TIMEOUT(view.SearchStateValue() != SearchView::Searching, 30000);
}

void TestSearchView::texts_data() { zeb::uitest::addLanguageRows(); }

void TestSearchView::texts() {
    QFETCH(int, language);
    QFETCH(QString, code);
    SearchView view;
    // The language changes after the view is built, so the texts compared below come from its
    // retranslation and not from its construction.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    // Delivers the posted LanguageChange events to their receivers at once, without waiting for
    // the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    const QHash<QString, QString> tr = zeb::uitest::translations(code, QStringLiteral("SearchView"));
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("SearchTitleLabel"))->text(), tr.value(QStringLiteral("SEARCH")));
    QCOMPARE(view.findChild<QPushButton *>(QStringLiteral("SearchBt"))->text(), tr.value(QStringLiteral("Search")));
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("TvShowLabel"))->text(), tr.value(QStringLiteral("TV SHOWS")));
    QCOMPARE(view.findChild<QLineEdit *>(QStringLiteral("SearchlineEdit"))->placeholderText(),
             tr.value(QStringLiteral("Channel name, genre, tv show ...")));
    // The no-result line is put together when the results load, from the translated beginning and
    // the quoted search text, so it has to be loaded after the language change.
    load(view, {}, QStringLiteral("x"));
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("SearchResultLabel"))->text(),
             tr.value(QStringLiteral("Sorry! 0 result found for ")) + QStringLiteral("\"x\"!"));
    const QHash<QString, QString> details = zeb::uitest::translations(code, QStringLiteral("ChannelDetailedInfoView"));
    // The second context is checked only for its number of entries in this language.
    QCOMPARE(details.size(), 2);
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

// A language change while the no-result line shows keeps the line, in its old language.
void TestSearchView::languageChangeKeepsTheShownPage() {
    SearchView view;
    load(view, {}, QStringLiteral("Zeb"));
    auto *line = view.findChild<QLabel *>(QStringLiteral("SearchResultLabel"));
    // The text is kept before the change and must be the same afterwards; its ending is checked
    // first, so that an empty line cannot pass as unchanged.
    const QString shown = line->text();
    QVERIFY(shown.endsWith(QStringLiteral("\"Zeb\"!")));
    ZebPlayerManager::GetInstance()->SetOSDLanguage(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(line->text(), shown);
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

ZEB_QTEST_MAIN(TestSearchView)
#include "tst_searchview.moc"
