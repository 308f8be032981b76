// The programme bar: its form, the fills from an entry (logo or name, title, times, progress),
// clearing, the refill without blanking, broadcast text shown as plain text, and MORE INFO's text
// in each language.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QtTest>

#include "ComponentPart.h"
#include "lost_release.h"
#include "playlist_entries.h"
#include "progressview.h"
#include "settings.h"
#include "ui_progressview.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

// Feeds hand-made playlist entries to a ProgressView and reads its form back. programmeEntry()
// builds an entry, setText() swaps single texts in it and an EntryOwner frees it at the end of the
// test; the bar takes it through SetPlaylistItemInfo() or RefreshPlaylistItemInfo(). The title has
// two readings: GetLabelText() gives the whole title, text() what the label itself holds, which is
// a single space while the title scrolls. The tests share the manager's language and the logo file
// that initTestCase() writes, so the rows with a picture depend on that setup.
class TestProgressView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void form();
    void fill_data();
    void fill();
    void nullClears();
    void refreshReplacesWithoutBlanking();
    void progressRange_data();
    void progressRange();
    void titleScrollsOnlyWhileShown();
    void newTitleReplacesAScrollingOne_data();
    void newTitleReplacesAScrollingOne();
    void texts_data();
    void texts();
    void languageSwitchKeepsTheProgramme_data();
    void languageSwitchKeepsTheProgramme();
    void moreInfoReleaseLostToADialog();
};

namespace {

// Frees the entry at the end of the scope, also when a failed check returns early. It must not be
// copied: two owners would free the same entry.
struct EntryOwner {
    explicit EntryOwner(PlaylistItemInfo *entry) : item(entry) {}
    ~EntryOwner() { PlayListDataBase::FreeNode(item); }
    PlaylistItemInfo *item;
};

// Replaces a text that the entry owns. The shared empty text belongs to no single entry and is
// therefore not freed. A null QByteArray leaves a null pointer, a missing text, while an empty but
// not null one is still copied.
void setText(char *&field, const QByteArray &text) {
    if (field && field != SharedEmptyText()) KS_Free(field);
    field = text.isNull() ? nullptr : zeb::uitest::mallocCopy(text);
}

// The caller owns the result and hands it to an EntryOwner. The progress is stored as given, so
// that progressRange() can pass on -3 or 130; the times are the same in every entry.
PlaylistItemInfo *programmeEntry(const QByteArray &name, const QByteArray &event, int progress) {
    zeb::uitest::EntrySpec spec;
    spec.name = name;
    PlaylistItemInfo *entry = zeb::uitest::makeEntry(spec);
    ChannelsItem *item = entry->pChannelsItem;
    setText(item->eventName, event);
    setText(item->startTimeChr, QByteArrayLiteral("20:15"));
    setText(item->endTimeChr, QByteArrayLiteral("21:00"));
    item->progress = progress;
    return entry;
}

// A logo file under this test's skin folder.
QString writeLogo(const QString &fileName) {
    // The path comes from the manager, so Init() has to run first. A failed save is not reported
    // here: the path is returned either way, and the caller checks that the file exists.
    const QString folder = ZebPlayerManager::GetInstance()->GetSkinPath() + QStringLiteral("/ChannelLogo");
    // QPixmap::save() creates no folders, so the folder has to be there before it.
    QDir().mkpath(folder);
    QPixmap picture(40, 20);
    picture.fill(Qt::red);
    picture.save(folder + QLatin1Char('/') + fileName, "PNG");
    return folder + QLatin1Char('/') + fileName;
}

}  // namespace

void TestProgressView::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
    // The row "name with the skin marker" in fill_data() is built on this part of the path; with
    // another skin path it would no longer test what its name says.
    QVERIFY(ZebPlayerManager::GetInstance()->GetSkinPath().contains(QStringLiteral("/Resources/skin")));
    QVERIFY(QFile::exists(writeLogo(QStringLiteral("zebeins.png"))));
}

void TestProgressView::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestProgressView::form() {
    ProgressView bar;
    QCOMPARE(bar.objectName(), QStringLiteral("ProgressView"));
    QCOMPARE(bar.size(), QSize(847, 132));
    QCOMPARE(bar.ui->MediaLogo->minimumSize(), QSize(176, 62));
    // The same minimum and maximum fix the size, so neither a large picture nor a long name can
    // push the layout about.
    QCOMPARE(bar.ui->MediaLogo->maximumSize(), QSize(176, 62));
    QCOMPARE(bar.ui->MedaiaTitle->minimumWidth(), 660);
    QCOMPARE(bar.ui->MedaiaTitle->maximumWidth(), 660);
    QCOMPARE(bar.ui->progressBar->maximumHeight(), 6);
    QVERIFY(!bar.ui->progressBar->isTextVisible());
    QCOMPARE(bar.ui->horizontalLayout_2->spacing(), 20);
    ZebPushButton *more = bar.ui->MoreInfo;
    QCOMPARE(more->minimumSize(), QSize(214, 64));
    QCOMPARE(more->focusPolicy(), Qt::NoFocus);
    QCOMPARE(more->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(more->isFlat());
    // Broadcast text is never read as markup.
    for (QLabel *label : {static_cast<QLabel *>(bar.ui->MedaiaTitle), bar.ui->MediaLogo, bar.ui->BeginTime,
                          bar.ui->EndTime}) {
        // QLabel starts with Qt::AutoText, which would take a title such as the one in fill() for
        // rich text.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
}

void TestProgressView::fill_data() {
    QTest::addColumn<QByteArray>("logoFile");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("logoText");
    QTest::addColumn<bool>("picture");
    QTest::newRow("no logo file: the name") << QByteArray() << QByteArrayLiteral("Zeb Eins") << QStringLiteral("Zeb Eins") << false;
    // The default logo counts as no logo: the name is shown, just as without a file.
    QTest::newRow("default logo: the name") << QByteArrayLiteral("DefaultLogo.png") << QByteArrayLiteral("Zeb Zwei")
                                            << QStringLiteral("Zeb Zwei") << false;
    QTest::newRow("a logo file: the picture") << QByteArrayLiteral("zebeins.png") << QByteArrayLiteral("Zeb Eins") << QString()
                                              << true;
    // A name holding the skin marker is still a name, not a file to load.
    QTest::newRow("name with the skin marker") << QByteArray() << QByteArrayLiteral("/Resources/skin/ChannelLogo/zebeins.png")
                                               << QStringLiteral("/Resources/skin/ChannelLogo/zebeins.png") << false;
}

void TestProgressView::fill() {
    QFETCH(QByteArray, logoFile);
    QFETCH(QByteArray, name);
    QFETCH(QString, logoText);
    QFETCH(bool, picture);
    EntryOwner entry(programmeEntry(name, QByteArrayLiteral("<img src=\"/etc/x.png\">Tagesschau"), 40));
    // For the rows without a logo the QByteArray is null, so the entry gets a null pointer here,
    // not an empty string.
    setText(entry.item->pChannelsItem->logPicData, logoFile);
    ProgressView bar;
    bar.SetPlaylistItemInfo(entry.item);
    QCOMPARE(bar.ui->MediaLogo->text(), logoText);
    // With Qt::ReturnByValue a label without a picture gives a null pixmap, so the negation reads
    // "has a picture".
    QCOMPARE(!bar.ui->MediaLogo->pixmap(Qt::ReturnByValue).isNull(), picture);
    // The tag has to come back character for character, neither stripped nor escaped.
    QCOMPARE(bar.ui->MedaiaTitle->GetLabelText(), QStringLiteral("<img src=\"/etc/x.png\">Tagesschau"));
    QCOMPARE(bar.ui->BeginTime->text(), QStringLiteral("20:15"));
    QCOMPARE(bar.ui->EndTime->text(), QStringLiteral("21:00"));
    QCOMPARE(bar.ui->progressBar->value(), 40);
}

void TestProgressView::nullClears() {
    EntryOwner entry(programmeEntry(QByteArrayLiteral("Zeb Eins"), QByteArrayLiteral("Tagesschau"), 40));
    ProgressView bar;
    // Filled first, so that the empty fields below come from the clearing and not from a new bar.
    bar.SetPlaylistItemInfo(entry.item);
    bar.SetPlaylistItemInfo(nullptr);
    QVERIFY(bar.ui->MedaiaTitle->GetLabelText().isEmpty());
    QVERIFY(bar.ui->MediaLogo->text().isEmpty());
    QVERIFY(bar.ui->BeginTime->text().isEmpty());
    QVERIFY(bar.ui->EndTime->text().isEmpty());
    QCOMPARE(bar.ui->progressBar->value(), 0);
}

void TestProgressView::refreshReplacesWithoutBlanking() {
    EntryOwner first(programmeEntry(QByteArrayLiteral("Zeb Eins"), QByteArrayLiteral("Tagesschau"), 40));
    EntryOwner next(programmeEntry(QByteArrayLiteral("Zeb Eins"), QByteArrayLiteral("Tatort"), 2));
    // A null start time: the refill has to overwrite the old 20:15 with nothing, not leave it
    // standing.
    setText(next.item->pChannelsItem->startTimeChr, QByteArray());
    ProgressView bar;
    bar.SetPlaylistItemInfo(first.item);
    bar.RefreshPlaylistItemInfo(next.item);
    QCOMPARE(bar.ui->MedaiaTitle->GetLabelText(), QStringLiteral("Tatort"));
    QCOMPARE(bar.ui->BeginTime->text(), QString());  // a missing time reads empty
    QCOMPARE(bar.ui->EndTime->text(), QStringLiteral("21:00"));
    QCOMPARE(bar.ui->progressBar->value(), 2);
    // An entry without its programme part changes nothing.
    PlaylistItemInfo bare{next.item->pServiceInfo, nullptr};
    // Unlike a null entry, which clears the bar, this one leaves it alone. It borrows the service
    // part of next and has no EntryOwner, which would free that part a second time.
    bar.RefreshPlaylistItemInfo(&bare);
    QCOMPARE(bar.ui->MedaiaTitle->GetLabelText(), QStringLiteral("Tatort"));
}

void TestProgressView::progressRange_data() {
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("shown");
    QTest::newRow("start") << 0 << 0;
    QTest::newRow("end") << 100 << 100;
    QTest::newRow("below") << -3 << 0;
    // A value past the end is not cut to the nearer limit: 130 shows 0, not 100. Each row has a
    // new bar, so this says nothing about a bar that already held another value.
    QTest::newRow("above") << 130 << 0;
}

void TestProgressView::progressRange() {
    QFETCH(int, progress);
    QFETCH(int, shown);
    EntryOwner entry(programmeEntry(QByteArrayLiteral("Zeb Eins"), QByteArrayLiteral("Tagesschau"), progress));
    ProgressView bar;
    bar.SetPlaylistItemInfo(entry.item);
    QCOMPARE(bar.ui->progressBar->value(), shown);
}

void TestProgressView::titleScrollsOnlyWhileShown() {
    // 200 wide letters are far more than the 660 pixels of the title can hold.
    const QByteArray longTitle(200, 'W');
    EntryOwner entry(programmeEntry(QByteArrayLiteral("Zeb Eins"), longTitle, 10));
    ProgressView bar;
    bar.SetPlaylistItemInfo(entry.item);
    // The bar is not shown yet, so even a title that is too long stands in the label unchanged.
    QCOMPARE(bar.ui->MedaiaTitle->text(), QString::fromLatin1(longTitle));
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QVERIFY(bar.ui->MedaiaTitle->text() != QString::fromLatin1(longTitle));  // scrolling
    bar.hide();
    QCOMPARE(bar.ui->MedaiaTitle->text(), QString::fromLatin1(longTitle));
    EntryOwner shortEntry(programmeEntry(QByteArrayLiteral("Zeb Eins"), QByteArrayLiteral("Da"), 10));
    bar.SetPlaylistItemInfo(shortEntry.item);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QCOMPARE(bar.ui->MedaiaTitle->text(), QStringLiteral("Da"));
}

// The bar stays shown over a change of channel (arrow keys) or of programme: a long title scrolls,
// and the next one, whether it fits or not, is what the title shows; nothing goes on scrolling the
// old one, not even after the lists were emptied.
void TestProgressView::newTitleReplacesAScrollingOne_data() {
    // Picks the call that brings the new title: "set" and "refresh" pass the second entry, "null"
    // passes no entry.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("next");
    QTest::addColumn<bool>("scrolls");
    // Another letter and another length than the 200 W of the first title, so the two cannot be
    // mistaken for each other.
    const QByteArray longer(180, 'M');
    QTest::newRow("channel change to a short title") << "set" << QByteArrayLiteral("News") << false;
    QTest::newRow("refresh to a short title") << "refresh" << QByteArrayLiteral("News") << false;
    QTest::newRow("refresh to a two-letter title") << "refresh" << QByteArrayLiteral("Da") << false;
    QTest::newRow("channel change to another long title") << "set" << longer << true;
    QTest::newRow("lists emptied") << "null" << QByteArray() << false;
}

void TestProgressView::newTitleReplacesAScrollingOne() {
    QFETCH(QString, how);
    QFETCH(QByteArray, next);
    QFETCH(bool, scrolls);
    EntryOwner first(programmeEntry(QByteArrayLiteral("Zeb Eins"), QByteArray(200, 'W'), 10));
    EntryOwner second(programmeEntry(QByteArrayLiteral("Zeb Zwei"), next, 10));
    ProgressView bar;
    bar.resize(847, 132);
    bar.SetPlaylistItemInfo(first.item);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    ZebLabel *title = bar.ui->MedaiaTitle;
    // The new title has to arrive while the old one is scrolling; without this check the test
    // could pass on a title at rest.
    QCOMPARE(title->text(), QStringLiteral(" "));  // scrolling
    if (how == QLatin1String("set")) bar.SetPlaylistItemInfo(second.item);
    if (how == QLatin1String("refresh")) bar.RefreshPlaylistItemInfo(second.item);
    if (how == QLatin1String("null")) bar.SetPlaylistItemInfo(nullptr);
    QCOMPARE(title->GetLabelText(), QString::fromLatin1(next));
    // A second long title leaves the same single space in the label, so only GetLabelText() above
    // tells the two apart.
    QCOMPARE(title->text(), scrolls ? QStringLiteral(" ") : QString::fromLatin1(next));
    // A scrolling title has no fixed picture to compare with a label at rest.
    if (scrolls) return;
    // It paints as a label at rest with the new title does: no marquee of the old one over it.
    ZebLabel twin(&bar);
    twin.setGeometry(title->geometry());
    twin.setAlignment(title->alignment());
    twin.SetLabelText(QString::fromLatin1(next));
    // The twin is never shown and so never scrolls; grab() paints a hidden widget too. As a child
    // of the bar it inherits the same font and style.
    QCOMPARE(title->grab().toImage(), twin.grab().toImage());
}

void TestProgressView::texts_data() { zeb::uitest::addLanguageRows(); }

void TestProgressView::texts() {
    QFETCH(int, language);
    QFETCH(QString, code);
    const QHash<QString, QString> tr = zeb::uitest::translations(code, QStringLiteral("ProgressView"));
    ProgressView bar;
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    // Delivers the posted language events now: no event loop runs between the switch and the
    // reading, and the button would still hold the old text.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    const QString more = bar.ui->MoreInfo->text();
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    // A missing key gives an empty string, which an empty button would match; this check rules
    // that out.
    QVERIFY(!tr.value(QStringLiteral("MORE INFO")).isEmpty());
    QCOMPARE(more, tr.value(QStringLiteral("MORE INFO")));
}

void TestProgressView::languageSwitchKeepsTheProgramme_data() {
    QTest::addColumn<QByteArray>("logoFile");
    QTest::addColumn<QString>("logoText");
    QTest::newRow("the name as logo") << QByteArray() << QStringLiteral("Zeb Eins");
    QTest::newRow("a logo picture") << QByteArrayLiteral("zebeins.png") << QString();
}

// The bar is filled at a channel change and shown later without a refill: a language change in
// between must leave the programme it holds.
void TestProgressView::languageSwitchKeepsTheProgramme() {
    QFETCH(QByteArray, logoFile);
    QFETCH(QString, logoText);
    EntryOwner entry(programmeEntry(QByteArrayLiteral("Zeb Eins"), QByteArrayLiteral("Tagesschau"), 40));
    setText(entry.item->pChannelsItem->logPicData, logoFile);
    ProgressView bar;
    bar.SetPlaylistItemInfo(entry.item);
    // Away to 0 and back to 1, so the programme has to survive two changes and the language ends
    // where texts() leaves it.
    for (int language : {0, 1}) {
        ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(bar.ui->MediaLogo->text(), logoText);
        // Without a logo file there must be no picture, and with one it must still be there after
        // the change.
        QCOMPARE(bar.ui->MediaLogo->pixmap(Qt::ReturnByValue).isNull(), logoFile.isEmpty());
        QCOMPARE(bar.ui->MedaiaTitle->GetLabelText(), QStringLiteral("Tagesschau"));
        QCOMPARE(bar.ui->BeginTime->text(), QStringLiteral("20:15"));
        QCOMPARE(bar.ui->EndTime->text(), QStringLiteral("21:00"));
        QCOMPARE(bar.ui->progressBar->value(), 40);
    }
}

// A dialog that blocks the window takes the release of a press on MORE INFO: once it is gone, the
// button is not left drawn pressed.
void TestProgressView::moreInfoReleaseLostToADialog() {
    ProgressView panel;
    panel.resize(847, 132);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // A widget has a window handle only once its native window exists, so this is read after
    // show().
    QWindow *window = panel.windowHandle();
    ZebPushButton *moreInfo = panel.ui->MoreInfo;
    // The press goes to the window, so the middle of the button is turned into the window's
    // coordinates.
    const QPoint at = moreInfo->mapTo(&panel, moreInfo->rect().center());
    // The lambda lets the helper ask whether the button is down. No entry is set, as the press
    // does not need one.
    QVERIFY(zeb::uitest::pressWithReleaseLostToADialog(window, at, [moreInfo] { return moreInfo->isDown(); }));
    QVERIFY(!moreInfo->isDown());
}

ZEB_QTEST_MAIN(TestProgressView)
#include "tst_progressview.moc"
