// The logo of a play-list entry: a file of the skin's "ChannelLogo" folder, or the channel's name.
// The deleted list brings its logo names back from its file as written there, so a name that
// leads out of that folder must never pick a file.

#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QtTest>

#include "ComponentPart.h"
#include "channellogo.h"
#include "playlist_entries.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

struct EntryOwner {
    explicit EntryOwner(PlaylistItemInfo *entry) : item(entry) {}
    ~EntryOwner() { PlayListDataBase::FreeNode(item); }
    PlaylistItemInfo *item;
};

QString logoFolder() { return ZebPlayerManager::GetInstance()->GetSkinPath() + QStringLiteral("ChannelLogo"); }

bool writePicture(const QString &path) {
    QDir().mkpath(QFileInfo(path).path());
    QPixmap picture(40, 20);
    picture.fill(Qt::blue);
    return picture.save(path, "PNG");
}

}  // namespace

class TestChannelLogo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void logoOrName_data();
    void logoOrName();
};

void TestChannelLogo::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(writePicture(logoFolder() + QStringLiteral("/zebeins.png")));
    // Beside the logo folder and far outside it: pictures a logo name must not reach.
    QVERIFY(writePicture(logoFolder() + QStringLiteral("/../outside.png")));
    QVERIFY(writePicture(zeb::uitest::homePath() + QStringLiteral("/outside.png")));
}

void TestChannelLogo::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestChannelLogo::logoOrName_data() {
    const QString beside = logoFolder() + QStringLiteral("/../outside.png");
    const QString farOutside = zeb::uitest::homePath() + QStringLiteral("/outside.png");
    QByteArray toRoot;
    for (int i = QDir::cleanPath(logoFolder()).count(QLatin1Char('/')); i > 0; --i) toRoot += "../";
    QTest::addColumn<QByteArray>("logoFile");
    QTest::addColumn<QString>("outside");
    QTest::addColumn<bool>("picture");
    QTest::newRow("a logo of the folder") << QByteArrayLiteral("zebeins.png") << QString() << true;
    QTest::newRow("one folder up") << QByteArrayLiteral("../outside.png") << beside << false;
    QTest::newRow("one folder up, backslashes") << QByteArrayLiteral("..\\outside.png") << beside << false;
    QTest::newRow("up to the root and down") << toRoot + QFile::encodeName(farOutside).mid(1) << farOutside << false;
    QTest::newRow("into a folder and out") << QByteArrayLiteral("x/../../outside.png") << beside << false;
}

void TestChannelLogo::logoOrName() {
    QFETCH(QByteArray, logoFile);
    QFETCH(QString, outside);
    QFETCH(bool, picture);
    zeb::uitest::EntrySpec spec;
    spec.name = QByteArrayLiteral("Zeb Eins");
    EntryOwner entry(zeb::uitest::makeEntry(spec));
    ChannelsItem *channel = entry.item->pChannelsItem;
    KS_Free(channel->logPicData);
    channel->logPicData = zeb::uitest::mallocCopy(logoFile);
    zeb::uitest::OpenWatch watch(outside.isEmpty() ? logoFolder() + QStringLiteral("/zebeins.png") : outside);
    QLabel label;
    ChannelLogo::Show(&label, *channel, ZebPlayerManager::GetInstance()->GetSkinPath());
    QCOMPARE(!label.pixmap(Qt::ReturnByValue).isNull(), picture);
    if (!outside.isEmpty()) QVERIFY2(!watch.opened(), qPrintable(outside));
    // A name that picks no logo of the folder shows the channel's name, as plain text.
    QCOMPARE(label.text(), picture ? QString() : QStringLiteral("Zeb Eins"));
    QCOMPARE(label.textFormat(), Qt::PlainText);
    // The guide's and the search's logo tiles find their picture the same way.
    const GuideLogo tile = ChannelLogoOf(ZebPlayerManager::GetInstance()->GetSkinPath(), channel);
    QCOMPARE(!tile.picture.isEmpty(), picture);
    if (!outside.isEmpty()) QVERIFY2(!watch.opened(), qPrintable(outside));
}

ZEB_QTEST_MAIN(TestChannelLogo)
#include "tst_channellogo.moc"
