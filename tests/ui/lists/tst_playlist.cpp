// The channel list panel, its rows and the empty-list placeholder on the offscreen platform: forms,
// what a row shows for an entry, clicks and Return as indices, edge scrolling, the list model under
// QAbstractItemModelTester, and the placeholder's texts in every language.

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

#include <cstring>

#include "ComponentPart.h"
#include "playlist.h"
#include "playlist_entries.h"
#include "playlistdatabase.h"
#include "playlistnoitemview.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

using zeb::uitest::EntrySpec;
using zeb::uitest::makeEntry;
using zeb::uitest::mallocCopy;

// Drives the list widgets through the shared PlayListDataBase lists and reads the results back
// from child widgets, signals and scroll values. A test that needs rows puts the same entries into
// the custom and the current list, builds a panel on its stack and calls Refresh, which turns the
// current list into rows. The lists outlive a single test, so cleanup empties them after each one,
// also after a failed check. Functions with a _data partner run once per data row, with widgets
// built anew each time.
class TestPlayList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void forms();
    void rowShows_data();
    void rowShows();
    void dragMarkPaintsTheRow();
    void longTextsEndInAnEllipsis_data();
    void longTextsEndInAnEllipsis();
    void updateRewritesProgrammeOnly();
    void indicesOutsideTheList();
    void clickAndReturnReportTheRow();
    void moveCopiesIntoBothLists_data();
    void moveCopiesIntoBothLists();
    void edgeScroll_data();
    void edgeScroll();
    void shortMoveStartsNoDrag();
    void dragOnlyWhileEnabled();
    void emptyListAndPlaceholder_data();
    void emptyListAndPlaceholder();

private:
    static PlayListView *view(PlayList &panel) { return panel.ListView(); }
    // The cast gives null when the row has no widget or one of another class, so check the result
    // for a row that may not exist.
    static PlayListItem *rowWidget(PlayListView *list, int row) {
        return qobject_cast<PlayListItem *>(list->itemWidget(list->item(row)));
    }
    // The name must be an object name used in the row's form: findChild gives null for any other,
    // and the callers use the result directly.
    static QLabel *label(PlayListItem *row, const char *name) { return row->findChild<QLabel *>(QLatin1String(name)); }
    // Fills the shown and the custom list with the same new entries named as given.
    static void fillLists(const QList<QByteArray> &names);
};

namespace {

// Swaps one text field of an entry. The shared empty text is a common buffer that many fields may
// point at, so it must not be freed; any other non-null pointer goes to KS_Free before the new
// copy takes its place. A null QByteArray becomes a null pointer, while an empty one still becomes
// a copy, and rowShows needs that difference to build an entry without a logo name.
void replaceText(char *&field, const QByteArray &bytes) {
    if (field && field != SharedEmptyText()) KS_Free(field);
    field = bytes.isNull() ? nullptr : mallocCopy(bytes);
}

}  // namespace

void TestPlayList::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    // A failure here makes Qt Test leave out all test functions, so none runs without the
    // languages that emptyListAndPlaceholder switches between.
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
}

// Runs after the last cleanup, when the lists are empty and the panels, being locals of their
// tests, are gone. No widget of a test is left that could still use the singletons destroyed here.
void TestPlayList::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    PlayListDataBase::DestroyPlayLists();
    Settings::Close();
}

void TestPlayList::init() {}

void TestPlayList::cleanup() {
    // Both lists hold the same entry pointers. The current list is cleared first and the entries
    // then go to releaseAll once, through the custom list, so the current list is not left
    // pointing at released entries.
    PlayListDataBase::GetCurrentPlayList()->ClearNode();
    zeb::uitest::releaseAll(PlayListDataBase::GetCustomPlayList());
}

void TestPlayList::fillLists(const QList<QByteArray> &names) {
    u16 sid = 1;
    for (const QByteArray &name : names) {
        EntrySpec spec;
        spec.name = name;
        // Ids count up from 1, so entries stay distinct even under equal names: {"A", "B"} gives
        // ids 1 and 2.
        spec.serviceId = sid++;
        PlaylistItemInfo *entry = makeEntry(spec);
        // One pointer goes into both lists. An edit to the entry therefore shows in both, while
        // the order of each list can change on its own, which moveCopiesIntoBothLists depends on.
        PlayListDataBase::GetCustomPlayList()->AddNode(entry);
        PlayListDataBase::GetCurrentPlayList()->AddNode(entry);
    }
}

// Pins what the panel, a row and the placeholder look like straight after construction, before any
// entry or Refresh. A fixed width is checked as equal minimum and maximum; the panel's 460 has to
// match the 460 of the rows.
void TestPlayList::forms() {
    PlayList panel;
    QCOMPARE(panel.objectName(), QStringLiteral("PlayList"));
    QCOMPARE(panel.windowTitle(), QStringLiteral("PlayList"));
    QCOMPARE(panel.minimumWidth(), 460);
    QCOMPARE(panel.maximumWidth(), 460);
    // The panel itself takes no drops. Accepting them is a matter of the view inside it, which
    // SetDragMoveEnabled switches.
    QVERIFY(!panel.acceptDrops());
    QCOMPARE(panel.layout()->objectName(), QStringLiteral("gridLayout"));
    QCOMPARE(panel.layout()->sizeConstraint(), QLayout::SetMinimumSize);
    PlayListView *list = view(panel);
    QCOMPARE(list->objectName(), QStringLiteral("listWidget"));
    // Neither a click nor Tab moves the keyboard focus to the list. The Return checks further down
    // still work because QTest::keyRelease delivers to the widget it is given.
    QCOMPARE(list->focusPolicy(), Qt::NoFocus);
    QVERIFY(!list->hasMouseTracking());
    QVERIFY(!list->showDropIndicator());
    QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(list->sizeAdjustPolicy(), QAbstractScrollArea::AdjustToContents);
    QVERIFY(!list->testAttribute(Qt::WA_MacShowFocusRect));

    PlayListItem row;
    QCOMPARE(row.objectName(), QStringLiteral("PlayListItem"));
    QCOMPARE(row.size(), QSize(460, 90));
    // Equal minimum and maximum fix the logo field, and its width of 230 is the limit at which
    // rowShows expects a channel name to be cut.
    QCOMPARE(label(&row, "LogoLabel")->minimumSize(), QSize(230, 86));
    QCOMPARE(label(&row, "LogoLabel")->maximumSize(), QSize(230, 86));
    QVERIFY(row.findChild<ZebLabel *>(QStringLiteral("TitleLabel")));
    auto *bar = row.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QCOMPARE(bar->minimumSize(), QSize(208, 2));
    QVERIFY(!bar->isTextVisible());
    // Compared character by character, tabs and line breaks included, so merely reformatting the
    // sheet in the form fails here.
    QCOMPARE(label(&row, "Timelabel")->styleSheet(),
             QStringLiteral("QLabel#Timelabel\n{\n\tfont-family: \"Open Sans Light\";\n\tfont-size: 18px;\n}"));
    // The sheet's selector reaches the label: its type applies.
    QCOMPARE(label(&row, "Timelabel")->font().pixelSize(), 18);

    PlayListNoitemView placeholder;
    QCOMPARE(placeholder.objectName(), QStringLiteral("PlayListNoitemView"));
    QCOMPARE(placeholder.minimumWidth(), 200);
    QCOMPARE(placeholder.maximumWidth(), 200);
    // Mouse events that the placeholder does not handle stop at it instead of passing on to its
    // parent.
    QVERIFY(placeholder.testAttribute(Qt::WA_NoMousePropagation));
    QVERIFY(placeholder.findChild<QLabel *>(QStringLiteral("label"))->wordWrap());
}

// Five raw entry fields come first, then the four results expected in the row. A null array ends
// up as a null pointer in the entry, an empty one as an empty string. Across the rows a time
// appears only when both start and end are given, and a blank programme name gives a title of one
// space.
void TestPlayList::rowShows_data() {
    QTest::addColumn<QByteArray>("recordName");  // service record name field, by its length byte
    QTest::addColumn<QByteArray>("logo");        // null: no logo name
    QTest::addColumn<QByteArray>("eventName");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<QString>("logoText");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("time");

    const QByteArray none;
    QTest::newRow("null logo") << QByteArray("Zeb Eins") << none << QByteArray("News") << QByteArray("10:00")
                               << QByteArray("10:30") << "Zeb Eins" << false << "News" << "10:00 - 10:30";
    // This logo name counts as having no logo, so the channel name is shown in its place.
    QTest::newRow("default logo") << QByteArray("Zeb Zwei") << QByteArray("DefaultLogo.png") << QByteArray("")
                                  << QByteArray("") << QByteArray("") << "Zeb Zwei" << false << " " << "";
    // The leading control byte must not reach the title. The literal is split because F is a hex
    // digit and would otherwise be read as part of the escape. No picture exists under this logo
    // name, so the channel name stands in, and a start without an end leaves the time empty.
    QTest::newRow("logo not shipped") << QByteArray("RTL HD") << QByteArray("RTL_HD.png") << QByteArray("\x15" "Film")
                                      << QByteArray("20:15") << QByteArray("") << "RTL HD" << false << "Film" << "";
    // rowShows saves Own.png into the skin folder before it builds the row, so this name leads to
    // a picture and the label's text stays empty.
    QTest::newRow("logo shipped") << QByteArray("Own") << QByteArray("Own.png") << QByteArray("x") << QByteArray("")
                                  << QByteArray("11:00") << "" << true << "x" << "";
    // The explicit length is needed because the second byte is NUL, where QByteArray would
    // otherwise stop. rowShows cuts channelsName at that same NUL, which leaves one byte, so the
    // name expected here can only come from the service record's name field.
    QTest::newRow("ISO 8859 name") << QByteArray("\x10\x00\x01Zeb Radio S\xFC" "d", 17) << none << QByteArray(" ")
                                   << QByteArray("") << QByteArray("") << QStringLiteral("Zeb Radio Süd") << false
                                   << " " << "";
    const QString skinName = ZebPlayerManager::GetInstance()->GetSkinPath() + QStringLiteral("ChannelLogo/Own.png");
    // The channel name is the path of a picture that exists. The row must show that path as text
    // and load nothing from it.
    QTest::newRow("name naming a skin file") << skinName.toUtf8() << none << QByteArray() << QByteArray()
                                             << QByteArray() << skinName << false << " " << "";
}

void TestPlayList::rowShows() {
    QFETCH(QByteArray, recordName);
    QFETCH(QByteArray, logo);
    QFETCH(QByteArray, eventName);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, end);
    QFETCH(QString, logoText);
    QFETCH(bool, picture);
    QFETCH(QString, title);
    QFETCH(QString, time);

    QImage own(20, 10, QImage::Format_RGB32);
    own.fill(Qt::red);
    const QString ownPath = ZebPlayerManager::GetInstance()->GetSkinPath() + QStringLiteral("ChannelLogo/Own.png");
    QDir().mkpath(QFileInfo(ownPath).path());
    // Saved for every data row, so the case whose name is this path meets an existing file and
    // proves more than a failed load would.
    QVERIFY(own.save(ownPath));

    EntrySpec spec;
    spec.name = recordName;
    PlaylistItemInfo *entry = makeEntry(spec);
    ChannelsItem *item = entry->pChannelsItem;
    // As the list builder makes it: the name field up to its first NUL.
    replaceText(item->channelsName, QByteArray(recordName.constData()));
    replaceText(item->logPicData, logo);
    replaceText(item->eventName, eventName);
    replaceText(item->startTimeChr, start);
    replaceText(item->endTimeChr, end);
    item->progress = 42;
    PlayListDataBase::GetCustomPlayList()->AddNode(entry);
    PlayListDataBase::GetCurrentPlayList()->AddNode(entry);

    PlayList panel;
    panel.Refresh();
    PlayListItem *row = rowWidget(view(panel), 0);
    QVERIFY(row);
    QLabel *logoLabel = label(row, "LogoLabel");
    // The name field has a fixed width.
    QCOMPARE(logoLabel->text(), logoLabel->fontMetrics().elidedText(logoText, Qt::ElideRight, logoLabel->maximumWidth()));
    // ReturnByValue gives a null pixmap when none is set, so this check and the text check above
    // tell picture and name apart.
    QCOMPARE(!logoLabel->pixmap(Qt::ReturnByValue).isNull(), picture);
    QCOMPARE(row->findChild<ZebLabel *>(QStringLiteral("TitleLabel"))->GetLabelText(), title);
    QCOMPARE(label(row, "Timelabel")->text(), time);
    QCOMPARE(row->findChild<QProgressBar *>(QStringLiteral("progressBar"))->value(), 42);
    QCOMPARE(view(panel)->item(0)->sizeHint(), QSize(460, 90));
    QCOMPARE(view(panel)->minimumWidth(), 460);
}

// The drag look is a sheet on the row: it must reach the row's own background.
void TestPlayList::dragMarkPaintsTheRow() {
    PlayListItem row;
    const auto cornerOf = [&row] {
        QImage image(row.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // Without the window's own background: only what the row paints.
        row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.pixelColor(2, 2);
    };
    // The baseline: without a sheet nothing paints at (2, 2), neither the row nor a child, so
    // alpha found there later comes from the sheet.
    QCOMPARE(cornerOf().alpha(), 0);
    // The selector goes by the object name that forms checks. If the row were renamed, this sheet
    // would match nothing and the drag look would vanish.
    row.setStyleSheet(QStringLiteral("QWidget#PlayListItem{background-color: rgba(255,255,255,102);}"));
    const QColor marked = cornerOf();
    // Painted over full transparency the colour mixes with nothing, so the sheet's alpha of 102
    // and red of 255 come back unchanged.
    QCOMPARE(marked.alpha(), 102);
    QCOMPARE(marked.red(), 255);
}

// A row has a fixed width: a programme title or a name that does not fit ends in an ellipsis at a
// whole character, and the tool tip holds the whole text, as plain text.
void TestPlayList::longTextsEndInAnEllipsis_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("elided");
    QTest::newRow("short") << QStringLiteral("Nachrichten") << false;
    QTest::newRow("long") << QStringLiteral("T\u00f6dliche Gr\u00fc\u00dfe aus K\u00f6ln: Der Fall des verschwundenen Domschatzes")
                          << true;
    // Tags and entities must stay visible characters. A label that took this for rich text would
    // show bold type and swallow the tags.
    QTest::newRow("markup stays text") << QStringLiteral("<b>Fett</b> &amp; <i>schr\u00e4g</i> und noch viel mehr Text dahinter")
                                       << true;
}

void TestPlayList::longTextsEndInAnEllipsis() {
    QFETCH(QString, text);
    QFETCH(bool, elided);
    PlayListItem row;
    // The title gets its width from the layout, which is settled only once the row is shown, and
    // the expected cut below is worked out from that width.
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    row.SetTitle(text);
    row.SetLogoText(text);
    auto *title = row.findChild<ZebLabel *>(QStringLiteral("TitleLabel"));
    QLabel *logo = label(&row, "LogoLabel");
    QCOMPARE(title->GetLabelText(), text);
    QCOMPARE(title->textFormat(), Qt::PlainText);
    QCOMPARE(logo->textFormat(), Qt::PlainText);
    // The cast gives both elements the type QLabel*; with two different pointer types the braces
    // would have no common element type.
    for (QLabel *shown : {static_cast<QLabel *>(title), logo}) {
        // A tool tip is present exactly when the text was cut.
        QCOMPARE(!shown->toolTip().isEmpty(), elided);
        if (!elided) continue;
        // The tool tip shows the text as it is.
        QTextDocument tip;
        // Reading the tip as HTML shows whether its markup was escaped. An unescaped <b> would be
        // taken as a tag and be missing from the plain text compared next.
        tip.setHtml(shown->toolTip());
        QCOMPARE(tip.toPlainText(), text);
    }
    if (elided) {
        QVERIFY(logo->text().endsWith(QChar(0x2026)));
        // Without its last character, the ellipsis, the shown name must be an exact prefix of the
        // original, so a cut that altered a character fails.
        QVERIFY(text.startsWith(logo->text().chopped(1)));
        QVERIFY(logo->fontMetrics().horizontalAdvance(logo->text()) <= logo->maximumWidth());
        // What the title paints: the same cut, within the label.
        const QString cut = title->fontMetrics().elidedText(text, Qt::ElideRight, title->contentsRect().width());
        // Guards the picture comparison: if the text fitted the label, both pictures would agree
        // without anything being cut.
        QVERIFY(cut.endsWith(QChar(0x2026)));
        // GetLabelText still returns the whole title, so the cut can be seen only in what is
        // painted. One picture is taken with the long text set, the other after setting the text
        // already cut to the same width; equal pixels mean that the label cuts at the same place.
        QImage painted(title->size(), QImage::Format_ARGB32);
        painted.fill(Qt::transparent);
        title->render(&painted);
        // The label's own painting of that cut.
        title->setText(cut);
        QImage expected(title->size(), QImage::Format_ARGB32);
        expected.fill(Qt::transparent);
        title->render(&expected);
        QCOMPARE(painted, expected);
    } else {
        QCOMPARE(logo->text(), text);
    }
}

// UpdateItems carries title, time and progress from the changed entry into the existing row. The
// channel name is left as Refresh wrote it: channelsName becomes "Renamed", yet the label still
// reads "B".
void TestPlayList::updateRewritesProgrammeOnly() {
    fillLists({"A", "B"});
    PlayList panel;
    panel.Refresh();
    ChannelsItem *item = PlayListDataBase::GetCurrentPlayList()->GetItemInfo(1)->pChannelsItem;
    replaceText(item->eventName, "\x15" "Later");
    replaceText(item->startTimeChr, "21:00");
    replaceText(item->endTimeChr, "22:00");
    item->progress = 7;
    replaceText(item->channelsName, "Renamed");
    panel.UpdateItems();
    PlayListItem *row = rowWidget(view(panel), 1);
    QCOMPARE(row->findChild<ZebLabel *>(QStringLiteral("TitleLabel"))->GetLabelText(), QStringLiteral("Later"));
    QCOMPARE(label(row, "Timelabel")->text(), QStringLiteral("21:00 - 22:00"));
    QCOMPARE(row->findChild<QProgressBar *>(QStringLiteral("progressBar"))->value(), 7);
    QCOMPARE(label(row, "LogoLabel")->text(), QStringLiteral("B"));
    QCOMPARE(view(panel)->count(), 2);
    view(panel)->UpdateChannelsItem(5, item);  // no such row
}

void TestPlayList::indicesOutsideTheList() {
    fillLists({"A", "B", "C"});
    PlayList panel;
    panel.Refresh();
    // The index is unsigned, so the -1 that stands for no row arrives as the largest unsigned
    // value. It must give null just like 3, the first index past three entries.
    QVERIFY(!panel.GetServiceInfo(unsigned(-1)));
    QVERIFY(!panel.GetServiceInfo(3));
    QVERIFY(!panel.GetItemInfo(3));
    QCOMPARE(panel.GetServiceInfo(2), PlayListDataBase::GetCurrentPlayList()->GetItemInfo(2)->pServiceInfo);
    QCOMPARE(panel.GetCount(), 3);
    int missing = 7;
    // An index past the end is not clamped to the last row; no item becomes current.
    panel.SetCurrentIndex(missing);
    QVERIFY(!view(panel)->currentItem());
    int second = 1;
    panel.SetCurrentIndex(second);
    QCOMPARE(view(panel)->currentRow(), 1);
    // Current and selected are separate states in Qt, and SetCurrentIndex has to set both.
    QVERIFY(view(panel)->item(1)->isSelected());
}

void TestPlayList::clickAndReturnReportTheRow() {
    fillLists({"A", "B", "C", "D"});
    PlayList panel;
    // Four rows of 90 pixels need 360, so the third row is in sight without scrolling and its
    // centre can be clicked.
    panel.resize(460, 600);
    panel.Refresh();
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Watches the model until the test ends, so the changes made by the second Refresh are checked
    // for consistency as well.
    QAbstractItemModelTester tester(view(panel)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy clicked(&panel, &PlayList::ItemClickedSig);
    QSignalSpy doubleClicked(&panel, &PlayList::ItemDoubleClickedSig);
    PlayListView *list = view(panel);
    const QPoint third = list->visualItemRect(list->item(2)).center();
    // visualItemRect gives viewport coordinates, so the click has to go to the viewport and not to
    // the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 2);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third);
    QCOMPARE(doubleClicked.count(), 1);
    QCOMPARE(doubleClicked.at(0).at(0).toInt(), 2);
    // A double click also consists of ordinary presses and releases. Clicks reported for those are
    // dropped so that the counts below cover the keys alone.
    clicked.clear();

    int first = 1;
    panel.SetCurrentIndex(first);
    // The release alone must report the current row, without a press before it. Space follows as a
    // key that must report nothing, which keeps the count at 2.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyRelease(list, key);
    QTest::keyRelease(list, Qt::Key_Space);
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(clicked.at(0).at(0).toInt(), 1);
    QCOMPARE(clicked.at(1).at(0).toInt(), 1);

    panel.Refresh();
    QVERIFY(!list->currentItem());
    // Refresh has dropped the current item, yet Return still emits the signal, now with -1.
    // Receivers must be ready for that index; GetServiceInfo answers it with null.
    QTest::keyRelease(list, Qt::Key_Return);
    QCOMPARE(clicked.last().at(0).toInt(), -1);
}

// Moving index 1 to 3 takes B out of ABCDE, which leaves ACDE, and puts it back at index 3: ACDBE.
// The shown list changes for both types, but the custom list follows only for type 1.
void TestPlayList::moveCopiesIntoBothLists_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("custom");
    QTest::newRow("custom list shown") << 1 << QByteArray("ACDBE");
    QTest::newRow("all services shown") << 0 << QByteArray("ABCDE");
}

void TestPlayList::moveCopiesIntoBothLists() {
    QFETCH(int, type);
    QFETCH(QByteArray, custom);
    fillLists({"A", "B", "C", "D", "E"});
    PlayList panel;
    panel.SetPlayListType(type);
    QSignalSpy moved(&panel, &PlayList::ItemHaveMoved);
    panel.ItemMove(1, 3);
    QCOMPARE(moved.count(), 1);
    auto order = [](PlayListDataBase *list) {
        QByteArray names;
        for (int i = 0; i < list->GetCount(); ++i) names += list->GetItemInfo(i)->pChannelsItem->channelsName;
        return names;
    };
    QCOMPARE(order(PlayListDataBase::GetCurrentPlayList()), QByteArray("ACDBE"));
    QCOMPARE(order(PlayListDataBase::GetCustomPlayList()), custom);
    // The list mutex must be available again after the move. The lock taken by this check is given
    // back at once, or it would stay held for the tests that follow.
    QVERIFY(g_PlayListMutex.tryLock());
    g_PlayListMutex.unlock();
}

// The rows pin the borders of the two scroll zones: 1 to 49 pixels from the top scrolls up, 1 to
// 49 from the bottom scrolls down, and 50 from either edge does nothing, nor does y=0. When
// fromBottom is not -1 it decides the position and y goes unused.
void TestPlayList::edgeScroll_data() {
    QTest::addColumn<int>("fromBottom");  // -1: y from the top instead
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("direction");  // -1 up, 0 none, 1 down
    QTest::newRow("top edge y=0") << -1 << 0 << 0;
    QTest::newRow("y=1") << -1 << 1 << -1;
    QTest::newRow("y=49") << -1 << 49 << -1;
    QTest::newRow("y=50") << -1 << 50 << 0;
    QTest::newRow("49 from the bottom") << 49 << 0 << 1;
    QTest::newRow("1 from the bottom") << 1 << 0 << 1;
    QTest::newRow("50 from the bottom") << 50 << 0 << 0;
}

void TestPlayList::edgeScroll() {
    QFETCH(int, fromBottom);
    QFETCH(int, y);
    QFETCH(int, direction);
    QList<QByteArray> names;
    // Thirty rows of 90 pixels come to 2700 against a panel height of 600. Starting from the
    // middle of the bar therefore leaves room to move either way.
    for (int i = 0; i < 30; ++i) names << QByteArray::number(i);
    fillLists(names);
    PlayList panel;
    panel.resize(460, 600);
    panel.Refresh();
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    PlayListView *list = view(panel);
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int before = bar->value();
    const int h = list->height();
    // With a list height of 600, for example, 49 from the bottom becomes y = 551.
    const QPoint at(100, fromBottom < 0 ? y : h - fromBottom);
    QHoverEvent hover(QEvent::HoverMove, at, QPoint(100, 300));
    QVERIFY(!list->event(&hover));  // never reported as handled
    // One hover event starts scrolling that goes on by itself over time, so the bar is read only
    // after a wait.
    QTest::qWait(350);
    const int after = bar->value();
    if (direction < 0) QVERIFY2(after < before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    if (direction > 0) QVERIFY2(after > before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    if (direction == 0) QCOMPARE(after, before);
    // Leaving must end the scrolling: the value read right after the event has to be the same 250
    // ms later.
    QHoverEvent leave(QEvent::HoverLeave, QPoint(-1, -1), at);
    list->event(&leave);
    const int stopped = bar->value();
    QTest::qWait(250);
    QCOMPARE(bar->value(), stopped);
}

void TestPlayList::shortMoveStartsNoDrag() {
    fillLists({"A", "B", "C"});
    PlayList panel;
    panel.resize(460, 400);
    panel.Refresh();
    view(panel)->SetDragMoveEnabled(true);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    PlayListView *list = view(panel);
    const QPoint press = list->visualItemRect(list->item(0)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, press);
    // The distance is a platform setting, so the offset is derived from it. For 10 it is (5, 4),
    // length 9; for 11 it is (5, 5), length 10: one short of a drag in both cases.
    const int distance = QApplication::startDragDistance();
    // Manhattan length just under the distance, split over both axes: no drag, no base handling
    // (the base would select the row under the pointer while the button is down).
    const QPoint near = press + QPoint(distance / 2, distance - distance / 2 - 1);
    // A move changes no button, so the button argument is NoButton; the button being held is given
    // in the buttons argument.
    QMouseEvent move(QEvent::MouseMove, near, list->viewport()->mapToGlobal(near), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(list->viewport(), &move);
    QCOMPARE(list->m_currentPoint, press);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, press);
    // The release must forget the pressed item, so that no pointer stays behind to a row that may
    // be removed later.
    QVERIFY(!list->m_pressedItem);
}

// Switches off first and then on, so each of the four properties is seen to change. Mode, drag,
// drop and indicator have to move together.
void TestPlayList::dragOnlyWhileEnabled() {
    PlayList panel;
    PlayListView *list = view(panel);
    list->SetDragMoveEnabled(false);
    QCOMPARE(list->dragDropMode(), QAbstractItemView::NoDragDrop);
    QVERIFY(!list->dragEnabled());
    QVERIFY(!list->acceptDrops());
    QVERIFY(!list->showDropIndicator());
    list->SetDragMoveEnabled(true);
    QCOMPARE(list->dragDropMode(), QAbstractItemView::DragDrop);
    QVERIFY(list->dragEnabled());
    QVERIFY(list->acceptDrops());
    QVERIFY(list->showDropIndicator());
}

void TestPlayList::emptyListAndPlaceholder_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("German") << 0 << QStringLiteral("Keine Sender") << QStringLiteral("verfügbar");
    QTest::newRow("English") << 1 << QStringLiteral("No Channels") << QStringLiteral("Available");
    QTest::newRow("Czech") << 2 << QStringLiteral("Žádné kanály") << QStringLiteral("k dispozici");
    QTest::newRow("Slovak") << 3 << QStringLiteral("Žiadne kanály") << QStringLiteral("k dispozícii");
}

void TestPlayList::emptyListAndPlaceholder() {
    QFETCH(int, language);
    QFETCH(QString, first);
    QFETCH(QString, second);
    PlayList panel;
    // cleanup has left the lists empty and nothing is added here, so even index 0 lies outside the
    // list.
    panel.Refresh();
    QVERIFY(panel.IsEmpty());
    QVERIFY(!panel.GetServiceInfo(0));
    QVERIFY(!panel.GetServiceInfo(unsigned(-1)));
    PlayListNoitemView placeholder;
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    // The placeholder was built before the language changed, so the expected texts can only come
    // from this call.
    placeholder.RetranslateTexts();
    QCOMPARE(placeholder.findChild<QLabel *>(QStringLiteral("label"))->text(), first + QLatin1Char('\n') + second);
    // The language belongs to the shared manager, so it is set back to English for whatever runs
    // next.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
}

ZEB_QTEST_MAIN(TestPlayList)
#include "tst_playlist.moc"
