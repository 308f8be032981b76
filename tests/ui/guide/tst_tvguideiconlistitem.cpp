// The TV guide's NOW tiles and logo row on the offscreen platform: the logo rule (picture or
// name, names never opened as pictures), titles and names as plain text, the time span, tile
// updates, the programme copy of a tile, clicks, the logo row's drag and wheel reports, and
// creating and removing many tiles.

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <cstring>

#include "ComponentPart.h"
#include "ks_task.h"
#include "lost_release.h"
#include "playlist_entries.h"
#include "settings.h"
#include "tst_zebplayer_support.h"
#include "tvguideiconlistitem.h"
#include "tvguidelogoiconlistitem.h"
#include "zeb_uitest.h"

using zeb::uitest::mallocCopy;

namespace {

// A ChannelsItem whose texts are KS_Malloc copies (null for a null array); released with release().
ChannelsItem *makeChannel(const QByteArray &logo, const QByteArray &name, const QByteArray &event,
                          const QByteArray &start, const QByteArray &end, int progress = 40) {
    // The empty braces value-initialise the record, so fields that are not set below do not hold
    // leftover heap contents.
    auto *item = new ChannelsItem{};
    // Null and empty stay apart here: QByteArray() gives a null pointer, while QByteArray("")
    // gives a copy holding just the terminator. timeSpan and programmeCopy depend on that
    // difference, so a row must choose deliberately between the two.
    auto copy = [](const QByteArray &text) { return text.isNull() ? nullptr : mallocCopy(text); };
    item->logPicData = copy(logo);
    item->channelsName = copy(name);
    item->eventName = copy(event);
    item->startTimeChr = copy(start);
    item->endTimeChr = copy(end);
    item->progress = progress;
    // The three numbers agree with each other: 1800003600 - 1800000000 = 3600. They are not tied
    // to the start and end texts, which each case picks freely.
    item->eventStart = 1800000000;
    item->eventEnd = 1800003600;
    item->duration = 3600;
    return item;
}

// Frees the five texts but leaves the pointers as they were, so the record must not be read or
// released again afterwards. It takes a reference because programmeCopy also uses it on a record
// that lives on the stack.
void releaseTexts(ChannelsItem &item) {
    for (char *text : {item.logPicData, item.channelsName, item.eventName, item.startTimeChr, item.endTimeChr}) {
        KS_Free(text);
    }
}

// The texts have to go first, because their pointers are read out of the record that delete then
// destroys.
void release(ChannelsItem *item) {
    releaseTexts(*item);
    delete item;
}

// A picture file under the skin's ChannelLogo folder, made for the case.
const char kOwnLogo[] = "TestLogo.png";

// Joins the two parts without adding a separator, so callers pass a name relative to the skin
// folder, such as ChannelLogo/TestLogo.png. It asks the manager for the path, hence it is only
// called after Init().
QString skinFile(const QString &name) { return ZebPlayerManager::GetInstance()->GetSkinPath() + name; }

// Counts pixels that are exactly opaque pure red, each true comparison adding 1. Blended or
// smoothed shades do not count, so a result of 0 means that no plain area of the red test picture
// was painted.
int redPixels(const QImage &image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == qRgb(255, 0, 0);
    return n;
}

// Delivers the event synchronously and straight to the target, without going through the window
// system. `buttons` is the state after the event, so a release is sent with Qt::NoButton there,
// while the button that caused it is still the left one. A move has no causing button, as Qt
// expects.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

}  // namespace

// Qt Test runs initTestCase first, then the other slots in the order declared here, and
// cleanupTestCase last; a slot ending in _data fills the table for the case of the same name. The
// cases share the manager and the two pictures made in initTestCase, and otherwise build their own
// widgets and records.
class TestTvGuideIconListItem : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void forms();
    void logoRule_data();
    void logoRule();
    void markupIsShownAsText();
    void timeSpan_data();
    void timeSpan();
    void updateKeepsTheLogo();
    void rowsWithoutTile();
    void clicksReportTheRow();
    void programmeCopy_data();
    void programmeCopy();
    void logoRowDrag();
    void logoRowReleaseLostToADialog();
    void logoRowWheel_data();
    void logoRowWheel();
    void manyTilesCreatedAndRemoved();
};

// The order matters: the bundle has to be installed before the manager starts, and the manager has
// to run before skinFile() can tell where the logo goes. If a check fails here, Qt Test skips all
// the cases.
void TestTvGuideIconListItem::initTestCase() {
    QVERIFY(zeb::uitest::installBuiltBundle());
    ZebPlayerManager::GetInstance()->Init();
    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    QVERIFY(logo.save(skinFile(QStringLiteral("ChannelLogo/") + QLatin1String(kOwnLogo))));
    // This picture lies outside the skin, in the home folder. Only the img tag in
    // markupIsShownAsText names it, and its colour makes it easy to find in a grabbed tile.
    QImage red(200, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(zeb::uitest::homePath() + QStringLiteral("/red.png")));
}

void TestTvGuideIconListItem::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

// Pins the parts that the rest of the program can reach from outside: object names, by which style
// sheets and findChild select widgets, and the sizes. Equal minimum and maximum sizes mean that a
// layout cannot stretch or squeeze the tile.
void TestTvGuideIconListItem::forms() {
    TvGuideIconListItem tile;
    QCOMPARE(tile.objectName(), QStringLiteral("TvGuideIconListItem"));
    QCOMPARE(tile.size(), QSize(260, 172));
    QCOMPARE(tile.minimumSize(), QSize(260, 172));
    QCOMPARE(tile.maximumSize(), QSize(260, 172));
    QCOMPARE(tile.LogoLabel()->objectName(), QStringLiteral("LogoLabel"));
    QCOMPARE(tile.LogoLabel()->parentWidget()->objectName(), QStringLiteral("ChannelLogWidget"));
    QCOMPARE(tile.LogoLabel()->alignment(), Qt::AlignCenter);
    QCOMPARE(tile.TitleLabel()->objectName(), QStringLiteral("ChanelNameLabel"));
    QCOMPARE(tile.TitleLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(tile.TitleLabel()->height(), 45);
    QCOMPARE(tile.TimeLabel()->objectName(), QStringLiteral("TimeLabel"));
    QCOMPARE(tile.TimeLabel()->size(), QSize(125, 20));
    QCOMPARE(tile.ProgressBar()->objectName(), QStringLiteral("ChannelProgressBar"));
    QCOMPARE(tile.ProgressBar()->height(), 5);
    QVERIFY(!tile.ProgressBar()->isTextVisible());
    // A new tile starts without a programme record; programmeCopy relies on this when it expects a
    // refused record to leave the tile empty.
    QVERIFY(!tile.HasServiceInfo());

    TvGuideLogoIconListItem logo;
    QCOMPARE(logo.objectName(), QStringLiteral("TvGuideLogoIconListItem"));
    QCOMPARE(logo.size(), QSize(260, 98));
    QCOMPARE(logo.LogoLabel()->objectName(), QStringLiteral("LogoLabel"));
    QCOMPARE(logo.LogoLabel()->textFormat(), Qt::PlainText);

    TvGuideIconList tiles;
    QCOMPARE(tiles.focusPolicy(), Qt::NoFocus);
    QVERIFY(tiles.hasMouseTracking());
    TvGuideLogoIconList logos;
    QCOMPARE(logos.focusPolicy(), Qt::NoFocus);
    QVERIFY(logos.hasMouseTracking());
}

// Each row gives the logo file and name as they stand in the record, then whether a picture is
// expected, then the text expected. Picture and text exclude each other: a label with a picture
// has empty text.
void TestTvGuideIconListItem::logoRule_data() {
    QTest::addColumn<QByteArray>("logoFile");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("text");

    QTest::newRow("default logo") << QByteArray("DefaultLogo.png") << QByteArray("Das Erste") << false << "Das Erste";
    // The byte 0x15 at the start of a DVB text announces UTF-8 and is not part of what is shown;
    // the bytes C3 A4 are then one letter, ä. A hex escape swallows any hex digits that follow it,
    // so a name starting with A to F could not be written directly after \x15.
    QTest::newRow("no logo file") << QByteArray() << QByteArray("\x15ZDF \xC3\xA4") << false
                                  << QString::fromUtf8("ZDF ä");
    QTest::newRow("own logo") << QByteArray(kOwnLogo) << QByteArray("Arte") << true << QString();
    // A logo file is named but the skin does not hold it, so the label falls back to the channel
    // name instead of staying empty.
    QTest::newRow("logo the skin lacks") << QByteArray("zdfneo.png") << QByteArray("ZDFneo") << false << "ZDFneo";
    // The name reads like a path to the picture that initTestCase made. It still has to appear
    // letter by letter, since only the logo field may lead to a file being opened.
    QTest::newRow("name holding the skin folder")
        << QByteArray() << QByteArray("/Resources/skin/ChannelLogo/TestLogo.png") << false
        << "/Resources/skin/ChannelLogo/TestLogo.png";
    QTest::newRow("name holding markup") << QByteArray("DefaultLogo.png") << QByteArray("<i>A</i><img src=x>") << false
                                         << "<i>A</i><img src=x>";
}

// Feeds one record to a NOW tile and to a logo row entry and expects the same outcome from both,
// so the rule cannot drift apart between the two lists.
void TestTvGuideIconListItem::logoRule() {
    QFETCH(QByteArray, logoFile);
    QFETCH(QByteArray, name);
    QFETCH(bool, picture);
    QFETCH(QString, text);

    ChannelsItem *channel = makeChannel(logoFile, name, "\x15News", "20:00", "20:15");
    TvGuideIconList tiles;
    tiles.AddTile(channel);
    TvGuideLogoIconList logos;
    logos.AddLogo(channel);
    // Released before anything is checked: the widgets must have taken what they need while being
    // added. One that kept a pointer into the record would now read freed memory.
    release(channel);

    QCOMPARE(tiles.count(), 1);
    QCOMPARE(tiles.item(0)->sizeHint(), QSize(260, 172));
    QCOMPARE(logos.item(0)->sizeHint(), QSize(260, 98));
    for (QLabel *label : {tiles.Tile(0)->LogoLabel(), logos.Logo(0)->LogoLabel()}) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        // A null pixmap means that the label shows no picture, so the negated test is compared
        // with the expected flag. ReturnByValue selects the overload that returns a pixmap object
        // instead of a pointer.
        QCOMPARE(!label->pixmap(Qt::ReturnByValue).isNull(), picture);
        QCOMPARE(label->text(), text);
    }
    QCOMPARE(tiles.Tile(0)->LogoLabel()->size(), QSize(244, 110));
    // The list is never shown, so isVisible() would be false in any case. isHidden() only tells
    // whether the label itself was hidden explicitly.
    QVERIFY(!tiles.Tile(0)->LogoLabel()->isHidden());
}

// Puts the same markup into the channel name and the programme title, because each ends up in its
// own label. The text comparison shows that the tags survive as letters, and the grabbed image
// shows that nothing rendered them.
void TestTvGuideIconListItem::markupIsShownAsText() {
    // The tag points at a picture that really exists, so a label treating the text as rich text
    // would be able to load and paint it. With a made-up path the pixel count would be 0 either
    // way and prove nothing.
    const QByteArray markup = "<b>x</b><img src=" + QFile::encodeName(zeb::uitest::homePath()) + "/red.png>";
    ChannelsItem *channel = makeChannel(QByteArray(), "\x15" + markup, "\x15" + markup, "20:00", "20:15");
    TvGuideIconList tiles;
    tiles.AddTile(channel);
    release(channel);
    TvGuideIconListItem *tile = tiles.Tile(0);
    QCOMPARE(tile->TitleLabel()->text(), QString::fromUtf8(markup));
    QCOMPARE(tile->LogoLabel()->text(), QString::fromUtf8(markup));
    tile->resize(260, 172);
    // grab() paints the tile into a pixmap without the tile having to be on screen.
    const QImage image = tile->grab().toImage();
    QCOMPARE(redPixels(image), 0);
}

// The span appears only when both ends are present. A null and an empty text count alike as
// missing, and one missing end empties the whole label instead of leaving half a span such as
// "20:15 - ".
void TestTvGuideIconListItem::timeSpan_data() {
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<QString>("span");
    QTest::newRow("both") << QByteArray("20:15") << QByteArray("21:45") << "20:15 - 21:45";
    QTest::newRow("start empty") << QByteArray("") << QByteArray("21:45") << "";
    QTest::newRow("end empty") << QByteArray("20:15") << QByteArray("") << "";
    QTest::newRow("start missing") << QByteArray() << QByteArray("21:45") << "";
    QTest::newRow("both missing") << QByteArray() << QByteArray() << "";
}

// Besides the span, each row checks that the title loses its leading 0x15 byte and that the
// progress reaches the bar. The value 73 differs from makeChannel's default of 40, so it must come
// from this record.
void TestTvGuideIconListItem::timeSpan() {
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, end);
    QFETCH(QString, span);
    ChannelsItem *channel = makeChannel("DefaultLogo.png", "Arte", "\x15Karambolage", start, end, 73);
    TvGuideIconList tiles;
    tiles.AddTile(channel);
    release(channel);
    QCOMPARE(tiles.Tile(0)->TimeLabel()->text(), span);
    QCOMPARE(tiles.Tile(0)->TitleLabel()->GetLabelText(), QStringLiteral("Karambolage"));
    QCOMPARE(tiles.Tile(0)->ProgressBar()->value(), 73);
}

// An update replaces title, time span and progress but leaves the logo label alone. The two
// records differ in all of these, and the second has a picture logo, so a logo taken over by
// mistake would show both as a pixmap and as a lost "Das Erste".
void TestTvGuideIconListItem::updateKeepsTheLogo() {
    ChannelsItem *first = makeChannel("DefaultLogo.png", "Das Erste", "\x15Tagesschau", "20:00", "20:15", 10);
    ChannelsItem *second = makeChannel(kOwnLogo, "Arte", "\x15Tatort", "20:15", "21:45", 55);
    TvGuideIconList tiles;
    tiles.AddTile(first);
    tiles.AddTile(second);
    tiles.UpdateTile(0, second);
    TvGuideIconListItem *tile = tiles.Tile(0);
    QCOMPARE(tile->LogoLabel()->text(), QStringLiteral("Das Erste"));
    QVERIFY(tile->LogoLabel()->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(tile->TitleLabel()->GetLabelText(), QStringLiteral("Tatort"));
    QCOMPARE(tile->TimeLabel()->text(), QStringLiteral("20:15 - 21:45"));
    QCOMPARE(tile->ProgressBar()->value(), 55);
    // Rows that do not exist, and a null entry.
    tiles.UpdateTile(5, first);
    // Row 5 lies beyond the two tiles and -1 before the first. Neither these calls nor the null
    // entry may change anything, which is why tile 1 must still show what it was created with.
    tiles.UpdateTile(-1, first);
    tiles.UpdateTile(1, nullptr);
    QCOMPARE(tiles.Tile(1)->TitleLabel()->GetLabelText(), QStringLiteral("Tatort"));
    release(first);
    release(second);
}

// A null entry still takes up a row, only without a tile, so the row numbers of the channels after
// it do not shift. Code that walks the rows therefore has to expect Tile() to return null for a
// row that exists.
void TestTvGuideIconListItem::rowsWithoutTile() {
    ChannelsItem *channel = makeChannel("DefaultLogo.png", "Arte", "\x15Tatort", "20:15", "21:45");
    TvGuideIconList tiles;
    tiles.AddTile(channel);
    tiles.AddTile(nullptr);
    tiles.AddTile(channel);
    QCOMPARE(tiles.count(), 3);
    QVERIFY(tiles.Tile(0));
    QVERIFY(!tiles.Tile(1));
    // Updating a row without a tile does not create one later; the row stays empty until it is
    // removed.
    tiles.UpdateTile(1, channel);
    QVERIFY(!tiles.Tile(1));
    // Removing the empty row moves the third entry up from row 2 to row 1, so Tile(1) is now a
    // real tile.
    tiles.RemoveTile(1);
    QCOMPARE(tiles.count(), 2);
    QVERIFY(tiles.Tile(1));
    // A row number past the end is ignored, and RemoveAllTiles() then clears the two rows that are
    // left.
    tiles.RemoveTile(9);
    tiles.RemoveAllTiles();
    QCOMPARE(tiles.count(), 0);
    release(channel);
}

// At 600 pixels wide two tiles of 260 fit side by side (520) and a third does not (780), so row 2
// starts the second line. The click there checks that the list reports the row number and not a
// position within the line.
void TestTvGuideIconListItem::clicksReportTheRow() {
    ChannelsItem *channel = makeChannel("DefaultLogo.png", "Arte", "\x15Tatort", "20:15", "21:45");
    TvGuideIconList tiles;
    tiles.setFlow(QListView::LeftToRight);
    tiles.setWrapping(true);
    tiles.setResizeMode(QListView::Adjust);
    for (int i = 0; i < 4; ++i) tiles.AddTile(channel);
    release(channel);
    tiles.resize(600, 600);
    tiles.show();
    // The item rectangles used below are only meaningful once the list has been laid out at its
    // shown size.
    QVERIFY(QTest::qWaitForWindowExposed(&tiles));
    QSignalSpy clicks(&tiles, &TvGuideIconList::ChannelsIconItemClickedSig);
    QSignalSpy doubles(&tiles, &TvGuideIconList::ChannelsIconItemDoubleClickedSig);
    const QPoint third = tiles.visualItemRect(tiles.item(2)).center();
    // The event goes to the viewport, which is where an item view receives its mouse events, and
    // the rectangle's centre is already in viewport coordinates.
    QTest::mouseClick(tiles.viewport(), Qt::LeftButton, {}, third);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(0).toInt(), 2);
    // A double click is a click, then the second press.
    const QPoint fourth = tiles.visualItemRect(tiles.item(3)).center();
    QTest::mouseClick(tiles.viewport(), Qt::LeftButton, {}, fourth);
    QTest::mouseDClick(tiles.viewport(), Qt::LeftButton, {}, fourth);
    // One click on the third tile and one on the fourth make 2; the double click event adds a
    // report of its own kind and no further single click.
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(doubles.count(), 1);
    QCOMPARE(doubles.at(0).at(0).toInt(), 3);
}

// A record is kept only if logo, programme name, start and end texts are all non-null and the
// duration is not 0. Each refused row breaks just one of these conditions. An empty text meets the
// condition, as the second row shows, although it is not copied.
void TestTvGuideIconListItem::programmeCopy_data() {
    QTest::addColumn<QByteArray>("logo");
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<int>("duration");
    QTest::addColumn<bool>("kept");
    QTest::newRow("whole record") << QByteArray("DefaultLogo.png") << QByteArray("\x15Tatort") << QByteArray("20:15")
                                  << QByteArray("21:45") << 5400 << true;
    QTest::newRow("empty texts are not copied") << QByteArray("DefaultLogo.png") << QByteArray("")
                                                << QByteArray("20:15") << QByteArray("21:45") << 5400 << true;
    QTest::newRow("no logo file name") << QByteArray() << QByteArray("\x15Tatort") << QByteArray("20:15")
                                       << QByteArray("21:45") << 5400 << false;
    QTest::newRow("no programme name") << QByteArray("DefaultLogo.png") << QByteArray() << QByteArray("20:15")
                                       << QByteArray("21:45") << 5400 << false;
    QTest::newRow("no start text") << QByteArray("DefaultLogo.png") << QByteArray("\x15Tatort") << QByteArray()
                                   << QByteArray("21:45") << 5400 << false;
    QTest::newRow("no end text") << QByteArray("DefaultLogo.png") << QByteArray("\x15Tatort") << QByteArray("20:15")
                                 << QByteArray() << 5400 << false;
    QTest::newRow("no duration") << QByteArray("DefaultLogo.png") << QByteArray("\x15Tatort") << QByteArray("20:15")
                                 << QByteArray("21:45") << 0 << false;
}

// Takes a record through a tile: SetServiceInfo stores it or refuses it, GetServiceInfo hands out
// copies, and ClearServiceInfo drops the stored one. The record has no channel name in any row, so
// a missing name must not lead to a refusal.
void TestTvGuideIconListItem::programmeCopy() {
    QFETCH(QByteArray, logo);
    QFETCH(QByteArray, event);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, end);
    QFETCH(int, duration);
    QFETCH(bool, kept);

    ChannelsItem *record = makeChannel(logo, QByteArray(), event, start, end);
    record->duration = duration;
    // Set to something other than 0 so that the 0 expected in the output shows that the field is
    // not carried over. The progress has 40 from makeChannel for the same purpose.
    record->lcnData = 7;
    // Braces give the fields not assigned here a defined value, which matters because the key is
    // later compared byte by byte.
    dvb_service_t key{};
    key.m_dwNetId = 8468;
    key.m_dwTsId = 1;
    key.m_dwServiceId = 40000;
    key.m_bTunerType = 3;
    key.m_bBandwidth = 8;
    key.m_dwFrqn = 474000;
    auto tile = std::make_unique<TvGuideIconListItem>();
    tile->SetServiceInfo(record, key);
    QCOMPARE(tile->HasServiceInfo(), kept);

    dvb_service_t keyOut;
    ChannelsItem recordOut;
    // Filling both outputs with a non-zero pattern makes two things visible: a refused record must
    // leave the pattern in place, and a 0 or null found after a kept one must have been written.
    std::memset(&keyOut, 0xA5, sizeof keyOut);
    std::memset(&recordOut, 0xA5, sizeof recordOut);
    tile->GetServiceInfo(&keyOut, &recordOut);
    if (!kept) {
        // Both outputs untouched.
        const QByteArray untouched(int(sizeof keyOut), char(0xA5));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&keyOut), int(sizeof keyOut)), untouched);
        // Looks at the eight bytes of lcnData, a field that a successful call sets to 0. The texts
        // of recordOut hold the fill pattern in this branch, not real pointers, so only the input
        // record is released before returning.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&recordOut.lcnData), 8), QByteArray(8, char(0xA5)));
        release(record);
        return;
    }
    QCOMPARE(std::memcmp(&keyOut, &key, sizeof key), 0);
    QVERIFY(!recordOut.channelsName);
    QCOMPARE(recordOut.lcnData, qint64(0));
    QCOMPARE(recordOut.progress, qint64(0));
    QCOMPARE(recordOut.duration, duration);
    QCOMPARE(recordOut.eventStart, record->eventStart);
    QCOMPARE(recordOut.eventEnd, record->eventEnd);
    // Pairs each input text with its output. The channel name is left out because it was checked
    // for null above.
    const QPair<char *, char *> texts[] = {{record->logPicData, recordOut.logPicData},
                                          {record->eventName, recordOut.eventName},
                                          {record->startTimeChr, recordOut.startTimeChr},
                                          {record->endTimeChr, recordOut.endTimeChr}};
    for (const auto &text : texts) {
        // The input can be dereferenced without a null test, since a record with one of these
        // texts missing was refused and never gets here. An empty input becomes a null output, so
        // readers of the copy must cope with null.
        if (!*text.first) {
            QVERIFY(!text.second);
            continue;
        }
        // A different address with equal contents shows a real copy instead of a shared pointer.
        QVERIFY(text.second != text.first);
        QCOMPARE(QByteArray(text.second), QByteArray(text.first));
    }
    // The copy is the tile's own: the record may go.
    release(record);
    tile->ClearServiceInfo();
    QVERIFY(!tile->HasServiceInfo());
    // These texts belong to the caller of GetServiceInfo, not to the tile. They are freed after
    // ClearServiceInfo(), so they have to be separate from the tile's own copies; shared ones
    // would be freed twice.
    releaseTexts(recordOut);
    // A null record leaves the tile without information, the same result as a refused one.
    tile->SetServiceInfo(nullptr, key);
    QVERIFY(!tile->HasServiceInfo());
}

// The logo row does not scroll itself when dragged; it only reports each movement. Ten logos of
// 260 make 2600 pixels in a window of 800, so there is room to scroll and a bar value of 0 at the
// end means something.
void TestTvGuideIconListItem::logoRowDrag() {
    ChannelsItem *channel = makeChannel("DefaultLogo.png", "Arte", "\x15Tatort", "20:15", "21:45");
    TvGuideLogoIconList logos;
    logos.setFlow(QListView::LeftToRight);
    logos.setWrapping(false);
    logos.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    logos.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int i = 0; i < 10; ++i) logos.AddLogo(channel);
    release(channel);
    logos.resize(800, 100);
    logos.show();
    QVERIFY(QTest::qWaitForWindowExposed(&logos));
    QSignalSpy moves(&logos, &TvGuideLogoIconList::IconListMouseMoveSig);
    QSignalSpy clicked(&logos, &TvGuideLogoIconList::IconListItemClickedSig);
    QWidget *viewport = logos.viewport();

    // Without a button held, a move is plain hovering and must not be reported.
    sendMouse(viewport, QEvent::MouseMove, QPoint(300, 50), Qt::NoButton);
    QCOMPARE(moves.count(), 0);
    sendMouse(viewport, QEvent::MouseButtonPress, QPoint(300, 50), Qt::LeftButton);
    // The steps from 300 are -10, -9, -6 and -5, together -30. The height wobbles as well, since
    // 290, 281 and 275 leave 2 when divided by 3 and 270 leaves 0, giving y values of 52, 52, 52
    // and 50. The vertical distance reported must stay 0 all the same.
    for (int x : {290, 281, 275, 270}) sendMouse(viewport, QEvent::MouseMove, QPoint(x, 50 + (x % 3)), Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, QPoint(270, 50), Qt::NoButton);
    // Comes after the release, so the drag is over and the count below stays at 4.
    sendMouse(viewport, QEvent::MouseMove, QPoint(250, 50), Qt::NoButton);

    QCOMPARE(moves.count(), 4);
    int sum = 0;
    for (const QList<QVariant> &move : moves) {
        sum += move.at(1).toInt();
        QCOMPARE(move.at(2).toInt(), 0);
    }
    QCOMPARE(sum, -30);
    // The point in a report is where the pointer was before the move: the press at (300, 50) for
    // the first, then (290, 52) for the second. The point plus the distance gives the new x.
    QCOMPARE(moves.at(0).at(0).toPoint(), QPoint(300, 50));
    QCOMPARE(moves.at(1).at(0).toPoint(), QPoint(290, 50 + 290 % 3));
    // A press selects nothing, scrolls nothing and reports no click.
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(logos.currentRow(), -1);
    QCOMPARE(logos.horizontalScrollBar()->value(), 0);
}

// A dialog that blocks the window takes the release of a drag begun on the logo row: once it is
// gone, a pointer moving over the row without a button scrolls nothing.
void TestTvGuideIconListItem::logoRowReleaseLostToADialog() {
    ChannelsItem *channel = makeChannel("DefaultLogo.png", "Arte", "\x15Tatort", "20:15", "21:45");
    TvGuideLogoIconList logos;
    for (int i = 0; i < 4; ++i) logos.AddLogo(channel);
    release(channel);
    logos.resize(800, 100);
    logos.show();
    QVERIFY(QTest::qWaitForWindowExposed(&logos));
    QWindow *window = logos.windowHandle();
    // The press is sent to the window, so the point has to be converted from viewport to list
    // coordinates first.
    const QPoint at = logos.viewport()->mapTo(&logos, QPoint(300, 50));
    QSignalSpy moves(&logos, &TvGuideLogoIconList::IconListMouseMoveSig);

    QVERIFY(zeb::uitest::pressWithReleaseLostToADialog(window, at, [] { return true; }));
    // These moves go through the window with no button held. If the row still believed in the
    // drag, the first one would already report a movement from 300 to 280.
    for (int x : {280, 260, 240}) QTest::mouseMove(window, QPoint(x, at.y()));
    QCOMPARE(moves.count(), 0);
}

// The horizontal pixel distance wins when it is not 0; otherwise the vertical angle is used as it
// stands. So (-17, 4) pixels give -17 whatever the angle, while (0, 12) pixels fall back to the
// angle's 90. A horizontal angle alone leaves 0, and then nothing is reported.
void TestTvGuideIconListItem::logoRowWheel_data() {
    QTest::addColumn<QPoint>("pixelDelta");
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<int>("dx");  // 0: nothing reported
    QTest::newRow("vertical wheel") << QPoint() << QPoint(0, -120) << -120;
    QTest::newRow("wheel up") << QPoint() << QPoint(0, 240) << 240;
    QTest::newRow("horizontal pixels") << QPoint(-17, 4) << QPoint(-120, 30) << -17;
    QTest::newRow("only vertical pixels") << QPoint(0, 12) << QPoint(0, 90) << 90;
    QTest::newRow("horizontal angle only") << QPoint() << QPoint(120, 0) << 0;
}

void TestTvGuideIconListItem::logoRowWheel() {
    QFETCH(QPoint, pixelDelta);
    QFETCH(QPoint, angleDelta);
    QFETCH(int, dx);
    ChannelsItem *channel = makeChannel("DefaultLogo.png", "Arte", "\x15Tatort", "20:15", "21:45");
    TvGuideLogoIconList logos;
    logos.setFlow(QListView::LeftToRight);
    logos.setWrapping(false);
    logos.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    for (int i = 0; i < 10; ++i) logos.AddLogo(channel);
    release(channel);
    logos.resize(800, 120);
    logos.show();
    QVERIFY(QTest::qWaitForWindowExposed(&logos));
    // Starting away from both ends lets a scroll in either direction show up; at 0, one towards
    // the left would go unnoticed.
    logos.horizontalScrollBar()->setValue(300);
    QSignalSpy moves(&logos, &TvGuideLogoIconList::IconListMouseMoveSig);
    // Fractions on purpose: the report carries whole pixels, rounded and not cut off, so (120.4,
    // 40.6) becomes (120, 41).
    const QPointF pos(120.4, 40.6);
    QWheelEvent wheel(pos, logos.viewport()->mapToGlobal(pos.toPoint()), pixelDelta, angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(logos.viewport(), &wheel);
    // The list must swallow the wheel without scrolling, whether it reports a movement or not, so
    // this is checked ahead of the branch.
    QCOMPARE(logos.horizontalScrollBar()->value(), 300);
    if (dx == 0) {
        QCOMPARE(moves.count(), 0);
        return;
    }
    QCOMPARE(moves.count(), 1);
    QCOMPARE(moves.at(0).at(0).toPoint(), QPoint(120, 41));
    QCOMPARE(moves.at(0).at(1).toInt(), dx);
    QCOMPARE(moves.at(0).at(2).toInt(), 0);
}

// Each of the 100 rounds fills both lists with 50 entries, updates the tiles and empties the lists
// again, so leftovers from one round would show in the next round's counts. The records are shared
// by all rounds and released at the very end.
void TestTvGuideIconListItem::manyTilesCreatedAndRemoved() {
    QList<ChannelsItem *> channels;
    for (int i = 0; i < 50; ++i) {
        // Every third channel, starting with 0, gets the picture logo and the others show their
        // name, so both kinds of label are created and destroyed.
        channels << makeChannel(i % 3 ? QByteArray("DefaultLogo.png") : QByteArray(kOwnLogo),
                                "Kanal " + QByteArray::number(i), "\x15Sendung " + QByteArray::number(i), "20:00",
                                "21:00", i * 2);
    }
    TvGuideIconList tiles;
    TvGuideLogoIconList logos;
    for (int round = 0; round < 100; ++round) {
        for (ChannelsItem *channel : channels) {
            tiles.AddTile(channel);
            logos.AddLogo(channel);
        }
        // Gives each tile the record from the opposite end, row 0 receiving channel 49, so an
        // update brings new contents to every row.
        for (int i = 0; i < 50; ++i) tiles.UpdateTile(i, channels.at(49 - i));
        QCOMPARE(tiles.count(), 50);
        QCOMPARE(logos.count(), 50);
        // Odd rounds clear the lists in one call, even rounds row by row.
        if (round % 2) {
            tiles.RemoveAllTiles();
            logos.RemoveAllLogos();
        } else {
            // Counting down keeps the remaining row numbers valid; going up, each removal would
            // shift the rows still to come.
            for (int i = 49; i >= 0; --i) {
                tiles.RemoveTile(i);
                logos.RemoveLogo(i);
            }
        }
        QCOMPARE(tiles.count(), 0);
        QCOMPARE(logos.count(), 0);
        // Objects handed to deleteLater() go only when their deferred delete event is handled. No
        // event loop runs between the rounds, so the events are pushed through here; otherwise
        // such objects would pile up until the end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    for (ChannelsItem *channel : channels) release(channel);
}

ZEB_QTEST_MAIN(TestTvGuideIconListItem)
#include "tst_tvguideiconlistitem.moc"
