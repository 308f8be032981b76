// The teletext view, its viewport and drawing thread: planted pages rendered per pixel in each alpha
// mode, the hand-over between two polls, clears against late pictures, the transparency choices, the
// page entry and the navigation against the engine's page store, the display modes read at each
// showing, Exit's delay, the texts, and pages handed in from a thread through the bridge while the
// view is cleared, hidden and shown (run under ASan and TSan as well).

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "ks_task.h"
#include "settings.h"
#include "st_api.h"
#include "st_teletext.h"
#include "zeb_uitest.h"
#include "zebcontroller.h"
#include "zebplayermanager.h"
#include "zebteletextdrawpixmap.h"
#include "zebteletextview.h"
#include "zebteletextviewport.h"

namespace {

constexpr int kW = ZebTeletextDrawPixmap::kPageWidth;
constexpr int kH = ZebTeletextDrawPixmap::kPageHeight;
constexpr int kWaitMs = 10000;

// The pixels a planted page sets, with their palette index and flag; every other pixel is index 0.
struct Planted {
    QPoint at;
    u8 index;
    u8 ink;
};
// Header row (lines 0 to 19) and text rows (20 to 499): ink, a box fill and a glyph background.
const Planted kInk{{101, 201}, 7, 1};
const Planted kBox{{100, 200}, 2, 0};
const Planted kBackground{{10, 30}, 4, 0};
const Planted kHeaderFirst{{0, 0}, 1, 1};
const Planted kHeaderLast{{kW - 1, 19}, 3, 0};
const Planted kBodyFirst{{0, 20}, 6, 1};
const Planted kBodyLast{{kW - 1, kH - 1}, 5, 0};
const Planted kAllPlanted[] = {kInk, kBox, kBackground, kHeaderFirst, kHeaderLast, kBodyFirst, kBodyLast};

// A page as the bridge's snapshot gives it: a 492 x 500 canvas in two planes.
struct Page {
    Bitmap_T bitmap{};
    std::vector<u8> index = std::vector<u8>(static_cast<size_t>(kW) * kH, 0);
    std::vector<u8> flag = std::vector<u8>(static_cast<size_t>(kW) * kH, 0);

    explicit Page(u32 objectMode = 1) {
        bitmap.format = 2;
        bitmap.objectMode = objectMode;
        bitmap.width = kW;
        bitmap.height = kH;
        bitmap.bitsPerPixel = 8;
        bitmap.colourPlane = index.data();
        bitmap.foregroundPlane = flag.data();
    }
    void set(const Planted &p) {
        const size_t at = static_cast<size_t>(p.at.y()) * kW + p.at.x();
        index[at] = p.index;
        flag[at] = p.ink;
    }
    static Page planted() {
        Page page;
        for (const Planted &p : kAllPlanted) page.set(p);
        return page;
    }
    // Every pixel index `colour`: a page told apart by its colour alone.
    static Page filled(u8 colour) {
        Page page;
        std::fill(page.index.begin(), page.index.end(), colour);
        return page;
    }
};

// A palette whose entries differ in each component; its fourth bytes are 0, which no mode reads.
std::array<u8, ZebTeletextDrawPixmap::kPaletteBytes> testPalette() {
    std::array<u8, ZebTeletextDrawPixmap::kPaletteBytes> palette{};
    for (int i = 0; i < 256; ++i) {
        palette[4 * i] = static_cast<u8>(i * 29 + 3);
        palette[4 * i + 1] = static_cast<u8>(255 - i);
        palette[4 * i + 2] = static_cast<u8>(i * 7 + 100);
        palette[4 * i + 3] = 0;
    }
    return palette;
}

QRgb expected(const u8 *palette, u8 index, int alpha) {
    return qRgba(palette[4 * index], palette[4 * index + 1], palette[4 * index + 2], alpha);
}

QString describe(QRgb c) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c));
}

// The pictures a drawing thread sends, received on the main thread as the viewport receives them
// (a signal spy would record them on the drawing thread).
class Pictures : public QObject {
public:
    explicit Pictures(ZebTeletextDrawPixmap *thread) {
        connect(thread, &ZebTeletextDrawPixmap::UpdateTeletextPixmap, this, [this](const QImage &p) { list << p; });
    }
    int count() const { return list.size(); }
    // The newest, waiting for at least `count` of them; null when they did not come.
    QImage wait(int count = 1) {
        if (!QTest::qWaitFor([&] { return list.size() >= count; }, kWaitMs)) return {};
        return list.last();
    }

private:
    QList<QImage> list;
};

ZebTeletextViewport *viewportOf(ZebTeletextView &view) { return view.Viewport(); }

template <typename T>
T *child(QWidget &parent, const char *name) {
    return parent.findChild<T *>(QLatin1String(name));
}

void writeMode(const QVariant &fullScreen, const QVariant &transparent) {
    QSettings *settings = Settings::Get();
    settings->remove(QStringLiteral("TeleTextSetting"));
    settings->beginGroup(QStringLiteral("TeleTextSetting"));
    if (fullScreen.isValid()) settings->setValue(QStringLiteral("FullScreenChecked"), fullScreen);
    if (transparent.isValid()) settings->setValue(QStringLiteral("TransParentChecked"), transparent);
    settings->endGroup();
}

}  // namespace

class TestZebTeletextView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void form();
    void renderPerPixel_data();
    void renderPerPixel();
    void twoPagesBetweenPollsGiveOnePictureOfTheSecond();
    void pagesThatAreNoTeletextPageGiveNoPicture();
    void aNullBitmapRendersThePreviousPageAgain();
    void aPictureRenderedBeforeAClearNeverShows();
    void aClearBlanksToTheBackgroundAlpha();
    void thePictureIsStretchedToTheViewport_data();
    void thePictureIsStretchedToTheViewport();
    void alphaChoices_data();
    void alphaChoices();
    void halfTransparencyInEachMode_data();
    void halfTransparencyInEachMode();
    void choosingTheCurrentEntryChangesNothing();
    void pageEntry_data();
    void pageEntry();
    void entrySelectsAWholeNumberForTheNextDigit();
    void navigation_data();
    void navigation();
    void showingReadsTheStoredModeAndResetsTheEntry_data();
    void showingReadsTheStoredModeAndResetsTheEntry();
    void exitHidesAfterItsDelayUnlessReopened();
    void bridgePagesWithTheEnginePalette();
    void texts_data();
    void texts();
    void pagesFromAThreadWhileClearedHiddenAndShown();
};

void TestZebTeletextView::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
    // The engine holds the selected page; its page calls run on this thread as the view makes them.
    KS_OSInitialise();
    QCOMPARE(ST_Init(), 0);
}

void TestZebTeletextView::form() {
    ZebTeletextView view;
    QCOMPARE(view.objectName(), QStringLiteral("ZebTeletextView"));
    QCOMPARE(view.size(), QSize(911, 584));
    QVERIFY(view.hasMouseTracking());
    for (const char *name : {"TeletextBt", "HomeBt", "prevBt", "nextBt", "backBt", "zoomBt"}) {
        auto *button = child<QPushButton>(view, name);
        QVERIFY2(button, name);
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QCOMPARE(button->maximumHeight(), 30);
    }
    QCOMPARE(child<QPushButton>(view, "TeletextBt")->maximumSize(), QSize(103, 30));
    QCOMPARE(child<QPushButton>(view, "TeletextBt")->minimumSize(), QSize(103, 30));
    QVERIFY(child<QPushButton>(view, "zoomBt")->isHidden());
    auto *entry = child<QLineEdit>(view, "pageEdit");
    QCOMPARE(entry->maxLength(), 3);
    QCOMPARE(entry->text(), QStringLiteral("100"));
    QCOMPARE(entry->maximumSize(), QSize(40, 22));
    QCOMPARE(child<QLabel>(view, "allPage")->text(), QStringLiteral("/899"));
    auto *choice = child<QComboBox>(view, "AlphaComboBox");
    QCOMPARE(choice->count(), 5);
    QCOMPARE(choice->itemText(0), QStringLiteral("0%"));
    QCOMPARE(choice->itemText(4), QStringLiteral("100%"));
    QCOMPARE(choice->insertPolicy(), QComboBox::NoInsert);
    QCOMPARE(choice->focusPolicy(), Qt::NoFocus);
    QVERIFY(!choice->isEditable());
    QCOMPARE(choice->maximumSize(), QSize(76, 22));
    auto *viewport = child<ZebTeletextViewport>(view, "TeleTextViewPort");
    QCOMPARE(viewport, view.Viewport());
    QCOMPARE(viewport->minimumSize(), QSize(500, 500));
    QVERIFY(viewport->hasMouseTracking());
    QVERIFY(child<QWidget>(view, "ToolWidget"));

    auto *menu = view.findChild<QMenu *>();
    QVERIFY(menu);
    QCOMPARE(menu->property("TeleTextMenu").toString(), QStringLiteral("TeletextButton"));
    QCOMPARE(menu->actions().size(), 3);
    QStringList texts;
    for (QAction *action : menu->actions()) texts << action->text();
    QCOMPARE(texts, (QStringList{"Full Screen", "Transparent", "Exit"}));
    QVERIFY(menu->actions().at(0)->isCheckable());
    QVERIFY(menu->actions().at(1)->isCheckable());
    QVERIFY(!menu->actions().at(2)->isCheckable());
    auto *group = view.findChild<QActionGroup *>();
    QVERIFY(group->isExclusive());
    QCOMPARE(group->actions(), menu->actions());
}

// Modes 0 (opaque), 1 (uniform alpha) and 2 (opaque ink) at alpha values 1, 127 and 255.
void TestZebTeletextView::renderPerPixel_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<int>("inkAlpha");
    QTest::addColumn<int>("otherAlpha");
    QTest::newRow("uniform, alpha 1") << 1 << 1 << 1 << 1;
    QTest::newRow("uniform, alpha 127") << 1 << 127 << 127 << 127;
    QTest::newRow("opaque ink, alpha 1") << 2 << 1 << 255 << 1;
    QTest::newRow("opaque ink, alpha 127") << 2 << 127 << 255 << 127;
    QTest::newRow("opaque ink, alpha 255") << 2 << 255 << 255 << 255;
    QTest::newRow("opaque, alpha 1") << 0 << 1 << 255 << 255;
    QTest::newRow("uniform, alpha 0 counts as 1") << 1 << 0 << 1 << 1;
}

void TestZebTeletextView::renderPerPixel() {
    QFETCH(int, mode);
    QFETCH(int, alpha);
    QFETCH(int, inkAlpha);
    QFETCH(int, otherAlpha);
    const auto palette = testPalette();
    ZebTeletextDrawPixmap thread;
    Pictures pictures(&thread);
    thread.SetPalette(palette.data());
    thread.SetAlphaMode(mode);
    thread.SetAlphaValue(alpha);
    Page page = Page::planted();
    thread.SetBitmap(0, 0, &page.bitmap);
    thread.start();
    const QImage picture = pictures.wait();
    thread.Stop();
    thread.wait();
    QCOMPARE(picture.size(), QSize(kW, kH));
    QVERIFY(picture.hasAlphaChannel());
    for (const Planted &p : kAllPlanted) {
        const QRgb want = expected(palette.data(), p.index, p.ink ? inkAlpha : otherAlpha);
        QVERIFY2(picture.pixel(p.at) == want, qPrintable(QStringLiteral("(%1, %2): %3, not %4")
                                                              .arg(p.at.x()).arg(p.at.y())
                                                              .arg(describe(picture.pixel(p.at)), describe(want))));
    }
    // Beside the ink, a pixel of index 0.
    QCOMPARE(picture.pixel(102, 201), expected(palette.data(), 0, otherAlpha));
}

// Both pages arrive before the thread's first poll: one picture, of the second.
void TestZebTeletextView::twoPagesBetweenPollsGiveOnePictureOfTheSecond() {
    const auto palette = testPalette();
    ZebTeletextDrawPixmap thread;
    Pictures pictures(&thread);
    thread.SetPalette(palette.data());
    Page first = Page::filled(2);
    Page second = Page::filled(5);
    thread.SetBitmap(0, 0, &first.bitmap);
    thread.SetBitmap(0, 0, &second.bitmap);
    // The pages are copied at the hand-over: what the sender does with them later does not show.
    std::fill(second.index.begin(), second.index.end(), 9);
    thread.start();
    const QImage picture = pictures.wait();
    // Several polls later still one.
    QTest::qWait(200);
    thread.Stop();
    thread.wait();
    QCOMPARE(pictures.count(), 1);
    QCOMPARE(picture.pixel(200, 300), expected(palette.data(), 5, 255));
}

void TestZebTeletextView::pagesThatAreNoTeletextPageGiveNoPicture() {
    ZebTeletextDrawPixmap thread;
    Pictures pictures(&thread);
    Page region(4);
    thread.SetBitmap(0, 0, &region.bitmap);
    thread.start();
    Page page = Page::filled(3);
    QTest::qWait(100);
    thread.SetBitmap(0, 0, &page.bitmap);
    QVERIFY(!pictures.wait().isNull());
    thread.Stop();
    thread.wait();
    QCOMPARE(pictures.count(), 1);
}

void TestZebTeletextView::aNullBitmapRendersThePreviousPageAgain() {
    const auto palette = testPalette();
    ZebTeletextDrawPixmap thread;
    Pictures pictures(&thread);
    thread.SetPalette(palette.data());
    Page page = Page::filled(6);
    thread.SetBitmap(0, 0, &page.bitmap);
    thread.start();
    QVERIFY(!pictures.wait().isNull());
    thread.SetBitmap(0, 0, nullptr);
    const QImage again = pictures.wait(2);
    thread.Stop();
    thread.wait();
    QCOMPARE(again.pixel(7, 7), expected(palette.data(), 6, 255));
}

// A picture of the page before the clear reaches the viewport after its next showing: dropped,
// whether it was rendered before the clear or was still in the render when the clear came.
void TestZebTeletextView::aPictureRenderedBeforeAClearNeverShows() {
    const auto palette = testPalette();
    ZebTeletextViewport viewport;
    viewport.resize(kW, kH);
    viewport.show();
    viewport.SetPalette(palette.data());
    viewport.SetAlphaMode(ZebTeletextDrawPixmap::kOpaque);
    Pictures pictures(viewport.DrawThread());
    Page page = Page::filled(7);
    viewport.SetBitmap(0, 0, &page.bitmap);
    const QImage before = pictures.wait();
    QVERIFY(QTest::qWaitFor([&] { return !viewport.Picture().isNull(); }, kWaitMs));

    viewport.ClearViewPort();
    viewport.hide();
    viewport.show();
    emit viewport.DrawThread()->UpdateTeletextPixmap(before);
    QVERIFY(viewport.Picture().isNull());

    // The same as it happens: a page handed in, then cleared at once, with the render racing.
    const QRgb white = expected(palette.data(), 7, 255);
    for (int round = 0; round < 50; ++round) {
        viewport.SetBitmap(0, 0, &page.bitmap);
        if (round % 2) QTest::qWait(round % 7);
        viewport.ClearViewPort();
        viewport.hide();
        viewport.show();
        QTest::qWait(25);
        QVERIFY2(viewport.Picture().isNull() || viewport.Picture().pixel(9, 9) != white,
                 qPrintable(QStringLiteral("round %1").arg(round)));
    }
}

// Over an opaque blue parent: blank black at the background alpha, nothing of the page.
void TestZebTeletextView::aClearBlanksToTheBackgroundAlpha() {
    const auto palette = testPalette();
    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette colours;
    colours.setColor(QPalette::Window, QColor(0, 0, 255));
    parent.setPalette(colours);
    parent.resize(kW, kH);
    auto *viewport = new ZebTeletextViewport(&parent);
    viewport->setGeometry(0, 0, kW, kH);
    parent.show();
    viewport->SetPalette(palette.data());
    viewport->SetBackgroundAlpha(127);
    viewport->SetAlphaMode(ZebTeletextDrawPixmap::kOpaque);
    Page page = Page::filled(7);
    viewport->SetBitmap(0, 0, &page.bitmap);
    QVERIFY(QTest::qWaitFor([&] { return !viewport->Picture().isNull(); }, kWaitMs));
    QCOMPARE(parent.grab().toImage().pixel(5, 5), expected(palette.data(), 7, 255) | 0xFF000000u);

    viewport->ClearViewPort();
    QVERIFY(viewport->Picture().isNull());
    // Half black over blue.
    const QColor blank = parent.grab().toImage().pixelColor(5, 5);
    QCOMPARE(blank.red(), 0);
    QCOMPARE(blank.green(), 0);
    QVERIFY2(qAbs(blank.blue() - 128) <= 2, qPrintable(blank.name()));
    // Pages after the clear wait for the next showing.
    viewport->SetBitmap(0, 0, &page.bitmap);
    QTest::qWait(150);
    QVERIFY(viewport->Picture().isNull());
}

void TestZebTeletextView::thePictureIsStretchedToTheViewport_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("twice as wide") << QSize(2 * kW, kH);
    QTest::newRow("twice as high") << QSize(kW, 2 * kH);
    QTest::newRow("window of 1338 x 723") << QSize(1338, 723);
}

void TestZebTeletextView::thePictureIsStretchedToTheViewport() {
    QFETCH(QSize, size);
    const auto palette = testPalette();
    ZebTeletextViewport viewport;
    viewport.resize(size);
    viewport.show();
    viewport.SetPalette(palette.data());
    viewport.SetAlphaMode(ZebTeletextDrawPixmap::kOpaque);
    // A page with its lower right quarter in another colour.
    Page page = Page::filled(2);
    for (int y = kH / 2; y < kH; ++y)
        for (int x = kW / 2; x < kW; ++x) page.index[static_cast<size_t>(y) * kW + x] = 5;
    viewport.SetBitmap(0, 0, &page.bitmap);
    QVERIFY(QTest::qWaitFor([&] { return !viewport.Picture().isNull(); }, kWaitMs));
    const QImage shown = viewport.grab().toImage();
    QCOMPARE(shown.size(), size);
    const QRgb quarter = expected(palette.data(), 5, 255);
    const QRgb rest = expected(palette.data(), 2, 255);
    const int w = size.width(), h = size.height();
    QCOMPARE(shown.pixel(w / 2 + 4, h / 2 + 4), quarter);
    QCOMPARE(shown.pixel(w - 1, h - 1), quarter);
    QCOMPARE(shown.pixel(w / 2 - 4, h / 2 + 4), rest);
    QCOMPARE(shown.pixel(w / 2 + 4, h / 2 - 4), rest);
    QCOMPARE(shown.pixel(0, 0), rest);
}

// The background alpha of each choice, and the page's alpha in full screen mode (the drawing
// thread takes 1 for 0).
void TestZebTeletextView::alphaChoices_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("background");
    QTest::addColumn<int>("pageAlpha");
    QTest::newRow("0%") << 0 << 255 << 255;
    QTest::newRow("25%") << 1 << 191 << 191;
    QTest::newRow("50%") << 2 << 127 << 127;
    QTest::newRow("75%") << 3 << 63 << 63;
    QTest::newRow("100%") << 4 << 0 << 1;
}

void TestZebTeletextView::alphaChoices() {
    QFETCH(int, index);
    QFETCH(int, background);
    QFETCH(int, pageAlpha);
    const auto palette = testPalette();
    ZebTeletextView view;
    view.show();
    view.FullScreenActionSlot();
    auto *choice = child<QComboBox>(view, "AlphaComboBox");
    // From another entry, so the choice changes.
    choice->setCurrentIndex(index == 2 ? 3 : 2);
    choice->setCurrentIndex(index);
    ZebTeletextViewport *viewport = viewportOf(view);
    QCOMPARE(viewport->BackgroundAlpha(), background);
    Pictures pictures(viewport->DrawThread());
    viewport->SetPalette(palette.data());
    Page page = Page::planted();
    viewport->SetBitmap(0, 0, &page.bitmap);
    const QImage picture = pictures.wait();
    QCOMPARE(qAlpha(picture.pixel(kInk.at)), pageAlpha);
    QCOMPARE(qAlpha(picture.pixel(kBox.at)), pageAlpha);
}

// "50%": in full screen mode page and background at 127, in transparent mode the ink stays opaque.
void TestZebTeletextView::halfTransparencyInEachMode_data() {
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<int>("inkAlpha");
    QTest::addColumn<int>("boxAlpha");
    QTest::newRow("full screen") << false << 127 << 127;
    QTest::newRow("transparent") << true << 255 << 127;
}

void TestZebTeletextView::halfTransparencyInEachMode() {
    QFETCH(bool, transparent);
    QFETCH(int, inkAlpha);
    QFETCH(int, boxAlpha);
    const auto palette = testPalette();
    ZebTeletextView view;
    view.show();
    if (transparent) view.TransparentActionSlot();
    else view.FullScreenActionSlot();
    QList<QAction *> modes = view.findChild<QMenu *>()->actions();
    QVERIFY(modes.at(transparent ? 1 : 0)->isChecked());
    QVERIFY(!modes.at(transparent ? 0 : 1)->isChecked());
    auto *choice = child<QComboBox>(view, "AlphaComboBox");
    QCOMPARE(choice->currentIndex(), transparent ? 4 : 0);
    QCOMPARE(viewportOf(view)->BackgroundAlpha(), transparent ? 0 : 255);
    choice->setCurrentIndex(2);
    QCOMPARE(viewportOf(view)->BackgroundAlpha(), 127);
    Pictures pictures(viewportOf(view)->DrawThread());
    viewportOf(view)->SetPalette(palette.data());
    Page page = Page::planted();
    viewportOf(view)->SetBitmap(0, 0, &page.bitmap);
    const QImage picture = pictures.wait();
    QCOMPARE(picture.pixel(kInk.at), expected(palette.data(), kInk.index, inkAlpha));
    QCOMPARE(qAlpha(picture.pixel(kBox.at)), boxAlpha);
    QCOMPARE(qAlpha(picture.pixel(kBackground.at)), boxAlpha);
}

void TestZebTeletextView::choosingTheCurrentEntryChangesNothing() {
    ZebTeletextView view;
    view.FullScreenActionSlot();
    auto *choice = child<QComboBox>(view, "AlphaComboBox");
    choice->setCurrentIndex(2);
    viewportOf(view)->SetBackgroundAlpha(40);
    QSignalSpy changes(choice, qOverload<int>(&QComboBox::currentIndexChanged));
    choice->setCurrentIndex(2);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(viewportOf(view)->BackgroundAlpha(), 40);
}

// Typed into the selected "100", then Return: the engine's page and what the entry shows.
void TestZebTeletextView::pageEntry_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("shown");
    QTest::newRow("5") << "5" << 100 << "100";
    QTest::newRow("950") << "950" << 899 << "899";
    QTest::newRow("letters") << "ab" << 100 << "100";
    QTest::newRow("nothing") << "" << 100 << "100";
    QTest::newRow("700") << "700" << 700 << "700";
    QTest::newRow("099") << "099" << 100 << "100";
    QTest::newRow("899") << "899" << 899 << "899";
}

void TestZebTeletextView::pageEntry() {
    QFETCH(QString, typed);
    QFETCH(int, page);
    QFETCH(QString, shown);
    ZebTeletextView view;
    view.show();
    view.ResetPageEdit();
    ST_teletextSetPage(345);
    auto *entry = child<QLineEdit>(view, "pageEdit");
    QCOMPARE(entry->selectedText(), QStringLiteral("100"));
    if (typed.isEmpty()) QTest::keyClick(entry, Qt::Key_Backspace);
    else QTest::keyClicks(entry, typed);
    QTest::keyClick(entry, Qt::Key_Return);
    QCOMPARE(entry->text(), shown);
    QCOMPARE(ST_teletextGetPage(), u32(page));
}

void TestZebTeletextView::entrySelectsAWholeNumberForTheNextDigit() {
    ZebTeletextView view;
    view.show();
    view.ResetPageEdit();
    auto *entry = child<QLineEdit>(view, "pageEdit");
    QTest::keyClicks(entry, "70");
    QCOMPARE(entry->text(), QStringLiteral("70"));
    QVERIFY(!entry->hasSelectedText());
    QTest::keyClicks(entry, "2");
    QCOMPARE(entry->selectedText(), QStringLiteral("702"));
    QTest::keyClicks(entry, "3");
    QCOMPARE(entry->text(), QStringLiteral("3"));
}

// With teletext open in the engine: each button's engine call, what the entry shows after it, and
// the page of the digits typed next.
void TestZebTeletextView::navigation_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("entryBefore");
    QTest::addColumn<int>("engineBefore");
    QTest::addColumn<int>("engineAfter");
    QTest::addColumn<QString>("entryAfter");
    // The entry at the first or last page keeps it, though the engine is asked all the same.
    QTest::newRow("previous at 100") << "prevBt" << "100" << 150 << 149 << "100";
    QTest::newRow("next at 899") << "nextBt" << "899" << 500 << 501 << "899";
    QTest::newRow("previous") << "prevBt" << "150" << 150 << 149 << "149";
    QTest::newRow("next") << "nextBt" << "150" << 150 << 151 << "151";
    QTest::newRow("previous with no number") << "prevBt" << "ab" << 300 << 299 << "100";
    QTest::newRow("next at the engine's last page") << "nextBt" << "899" << 899 << 899 << "899";
    QTest::newRow("home") << "HomeBt" << "345" << 345 << 100 << "100";
    QTest::newRow("home at the home page") << "HomeBt" << "100" << 100 << 100 << "100";
    QTest::newRow("last viewed with none") << "backBt" << "100" << 100 << 100 << "100";
}

void TestZebTeletextView::navigation() {
    QFETCH(QString, button);
    QFETCH(QString, entryBefore);
    QFETCH(int, engineBefore);
    QFETCH(int, engineAfter);
    QFETCH(QString, entryAfter);
    TeletextEsInfo_T info{};
    info.kind = ST_TELETEXT_KIND;
    QCOMPARE(ST_TeletextOpen(info), 0);
    ZebTeletextView view;
    view.show();
    ST_teletextSetPage(static_cast<u32>(engineBefore));
    auto *entry = child<QLineEdit>(view, "pageEdit");
    entry->setText(entryBefore);
    QTest::mouseClick(child<QPushButton>(view, qPrintable(button)), Qt::LeftButton);
    const u32 after = ST_teletextGetPage();
    const QString shown = entry->text();
    // The number shown is selected, also when the text stayed as it was: digits typed replace it.
    QTest::keyClicks(entry, "234");
    QTest::keyClick(entry, Qt::Key_Return);
    const u32 typed = ST_teletextGetPage();
    ST_TeletextClose();
    QCOMPARE(after, u32(engineAfter));
    QCOMPARE(shown, entryAfter);
    QCOMPARE(entry->text(), QStringLiteral("234"));
    QCOMPARE(typed, 234u);
}

// Each showing applies the stored mode (a missing key counts as false) and shows "100".
void TestZebTeletextView::showingReadsTheStoredModeAndResetsTheEntry_data() {
    QTest::addColumn<QVariant>("fullScreen");
    QTest::addColumn<QVariant>("transparent");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    // before/after: the view is in transparent mode.
    QTest::newRow("full screen stored") << QVariant(true) << QVariant(false) << true << false;
    QTest::newRow("transparent stored") << QVariant(false) << QVariant(true) << false << true;
    QTest::newRow("both stored: transparent last") << QVariant(true) << QVariant(true) << false << true;
    QTest::newRow("nothing stored keeps transparent") << QVariant() << QVariant() << true << true;
    QTest::newRow("nothing stored keeps full screen") << QVariant() << QVariant() << false << false;
}

void TestZebTeletextView::showingReadsTheStoredModeAndResetsTheEntry() {
    QFETCH(QVariant, fullScreen);
    QFETCH(QVariant, transparent);
    QFETCH(bool, before);
    QFETCH(bool, after);
    writeMode(fullScreen, transparent);
    ZebTeletextView view;
    if (before) view.TransparentActionSlot();
    else view.FullScreenActionSlot();
    child<QLineEdit>(view, "pageEdit")->setText(QStringLiteral("456"));
    view.show();
    QCOMPARE(viewportOf(view)->BackgroundAlpha(), after ? 0 : 255);
    QCOMPARE(child<QComboBox>(view, "AlphaComboBox")->currentIndex(), after ? 4 : 0);
    QCOMPARE(child<QLineEdit>(view, "pageEdit")->text(), QStringLiteral("100"));
    Settings::Get()->remove(QStringLiteral("TeleTextSetting"));
}

// Exit closes teletext and blanks the page at once, and asks for the hide 500 ms later; a showing
// in between stops that.
void TestZebTeletextView::exitHidesAfterItsDelayUnlessReopened() {
    ZebTeletextView view;
    view.show();
    QSignalSpy exits(&view, &ZebTeletextView::ExitBtClickedSig);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(child<QPushButton>(view, "TeletextBt"), Qt::LeftButton);
    QVERIFY(viewportOf(view)->Picture().isNull());
    QVERIFY(exits.wait(kWaitMs));
    QVERIFY(clock.elapsed() >= 400);
    QCOMPARE(exits.count(), 1);

    view.ExitActionSlot();
    view.hide();
    view.show();
    QTest::qWait(800);
    QCOMPARE(exits.count(), 1);
}

// Through the bridge: the page planes are the bridge's at the time of the slot, coloured by the
// engine's palette, which is fetched once per opening of teletext.
void TestZebTeletextView::bridgePagesWithTheEnginePalette() {
    ZebTeletextView view;
    view.show();
    view.FullScreenActionSlot();
    Pictures pictures(viewportOf(view)->DrawThread());
    // The body band of a page as the engine's OSD task draws it.
    Page body = Page::planted();
    Bitmap_T band = body.bitmap;
    band.height = kH - 20;
    band.colourPlane = body.index.data() + 20 * kW;
    band.foregroundPlane = body.flag.data() + 20 * kW;
    ZebController::CallBackDrawBitmap(nullptr, 720, 576, 0, 20, &band);
    // Three announcements in a row: one read of the planes.
    for (int i = 0; i < 3; ++i) view.DrawBitmapSlot(0, 20, nullptr);
    const QImage picture = pictures.wait();
    QTest::qWait(100);
    QCOMPARE(pictures.count(), 1);
    u8 *palette = nullptr;
    u8 bits = 0;
    ST_GetCurPalette(&palette, &bits);
    QCOMPARE(picture.pixel(kInk.at), expected(palette, kInk.index, 255));
    QCOMPARE(picture.pixel(kBodyLast.at), expected(palette, kBodyLast.index, 255));

    // Exit zeroes the bridge's planes: a late announcement shows nothing of the page.
    view.ExitActionSlot();
    const ZebController::TeletextSnapshot cleared = ZebController::GetTeletextSnapshot();
    QVERIFY(std::all_of(cleared.indexPlane.begin(), cleared.indexPlane.end(), [](u8 b) { return b == 0; }));
    QVERIFY(std::all_of(cleared.flagPlane.begin(), cleared.flagPlane.end(), [](u8 b) { return b == 0; }));
}

void TestZebTeletextView::texts_data() { zeb::uitest::addLanguageRows(); }

void TestZebTeletextView::texts() {
    QFETCH(int, language);
    QFETCH(QString, code);
    const QHash<QString, QString> tr = zeb::uitest::translations(code, QStringLiteral("ZebTeletextView"));
    ZebTeletextView view;
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    const QString exit = child<QPushButton>(view, "TeletextBt")->text();
    const QString home = child<QPushButton>(view, "HomeBt")->toolTip();
    const QString prev = child<QPushButton>(view, "prevBt")->toolTip();
    const QString next = child<QPushButton>(view, "nextBt")->toolTip();
    const QString back = child<QPushButton>(view, "backBt")->toolTip();
    const QString zoom = child<QPushButton>(view, "zoomBt")->text();
    const QString pages = child<QLabel>(view, "allPage")->text();
    QStringList modes;
    for (QAction *action : view.findChild<QMenu *>()->actions()) modes << action->text();
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(exit, tr.value("Exit"));
    QCOMPARE(home, tr.value("home page"));
    QCOMPARE(prev, tr.value("previos page"));
    QCOMPARE(next, tr.value("next page"));
    QCOMPARE(back, tr.value("last viewed page"));
    QCOMPARE(zoom, tr.value("Zoom"));
    QCOMPARE(pages, QStringLiteral("/899"));
    QCOMPARE(modes, (QStringList{tr.value("Full Screen"), tr.value("Transparent"), tr.value("Exit")}));
    for (const QString &text : {exit, home, prev, next, back, zoom}) QVERIFY(!text.isEmpty());
}

// Pages at 100 a second from a thread through the bridge, as the engine's OSD task hands them,
// while the view is cleared, hidden and shown 200 times.
void TestZebTeletextView::pagesFromAThreadWhileClearedHiddenAndShown() {
    ZebController controller;
    ZebTeletextView view;
    connect(&controller, &ZebController::DrawBitmapSig, &view, &ZebTeletextView::DrawBitmapSlot);
    Pictures pictures(viewportOf(view)->DrawThread());
    view.show();
    std::atomic<bool> stop{false};
    std::atomic<int> handed{0};
    std::thread engine([&] {
        // In turn a header band at line 0 and the text rows from line 20.
        Page page = Page::planted();
        Bitmap_T band = page.bitmap;
        band.height = kH - 20;
        band.colourPlane = page.index.data() + 20 * kW;
        band.foregroundPlane = page.flag.data() + 20 * kW;
        Bitmap_T top = page.bitmap;
        top.width = 200;
        top.height = 20;
        for (int i = 0; !stop; ++i) {
            if (i % 2) ZebController::CallBackDrawBitmap(&controller, 720, 576, 0, 20, &band);
            else ZebController::CallBackDrawBitmap(&controller, 720, 576, 0, 0, &top);
            ++handed;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    for (int round = 0; round < 200; ++round) {
        view.ClearViewPort();
        view.hide();
        QCoreApplication::processEvents();
        view.show();
        if (round % 4 == 0) view.TransparentActionSlot();
        if (round % 4 == 2) view.FullScreenActionSlot();
        QTest::qWait(round % 3 == 0 ? 12 : 2);
    }
    stop = true;
    engine.join();
    QVERIFY(handed > 0);
    QVERIFY(pictures.count() > 0);
    // The view still takes the next page.
    Page last = Page::planted();
    ZebController::CallBackDrawBitmap(&controller, 720, 576, 0, 0, &last.bitmap);
    QVERIFY(QTest::qWaitFor([&] { return !viewportOf(view)->Picture().isNull(); }, kWaitMs));
}

int main(int argc, char **argv) {
    zeb::uitest::prepareEnvironment();
    QApplication application(argc, argv);
    TestZebTeletextView test;
    // The engine's tasks run on when the tests end.
    zeb::uitest::runAndExit(&test, argc, argv);
}

#include "tst_zebteletextview.moc"
