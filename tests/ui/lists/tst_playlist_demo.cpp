// The channel list panel over the demo set's scanned service records (fixture
// e2e_demo_channellist) on the X display: one row per listed service in the middleware's order,
// each named as the network description names it, a click or Return handing over that service's
// key, and the panel's picture against a small golden.

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

#include <cstring>

#include "ComponentPart.h"
#include "channel_list_file.h"
#include "playlist.h"
#include "playlist_entries.h"
#include "playlistdatabase.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

// Decodes a scanned channel list file into entries and checks the panel built from them against
// the network description, a source independent of that file. initTestCase fills the lists and
// shows one panel that the later tests share. Qt Test runs them in the order declared, so the
// state left by the click test is what golden finds, and golden clears the selection before it
// takes its picture. If setup stops before the records are decoded, the panel stays null and the
// records empty, and cleanupTestCase allows for both.
class TestPlayListDemo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rowsFollowTheDemoSet();
    void clickAndReturnHandOverTheKey();
    void golden();

private:
    // Service names of the network description in its order, without those the middleware
    // keeps out of the list.
    static QStringList demoNames();

    zeb::channel::ServiceList records_;
    PlayList *panel_ = nullptr;
};

QStringList TestPlayListDemo::demoNames() {
    QFile file(QStringLiteral(ZEB_DEMO_INI));
    // An unreadable description gives an empty list, which the count check in rowsFollowTheDemoSet
    // then reports.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList names;
    bool inService = false;
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // Each header line decides anew whether the name lines after it count. The test is for a
        // prefix, so a header such as [service1] matches too.
        if (line.startsWith(QLatin1Char('['))) inService = line.startsWith(QLatin1String("[service"));
        if (!inService || !line.startsWith(QLatin1String("name ="))) continue;
        // Skips the six characters of "name =", so "name = Zeb Eins" gives "Zeb Eins".
        const QString name = line.mid(6).trimmed();
        if (!name.contains(QLatin1String("Internet"))) names << name;
    }
    return names;
}

void TestPlayListDemo::initTestCase() {
    const QByteArray file = zeb::uitest::readFile(QStringLiteral(ZEB_E2E_CHANNELLIST "/channellist.txt"));
    // A file no longer than the header has no payload. Stopping here also keeps the unsigned
    // payload length below from wrapping round.
    if (file.size() <= int(zeb::channel::kChannelListHeaderSize)) {
        QSKIP("no channellist.txt of the demo set: run through ctest, which scans it first");
    }
    const auto *bytes = reinterpret_cast<const u8 *>(file.constData());
    QVERIFY(zeb::channel::DecodeChannelListHeader(bytes, size_t(file.size())));
    records_ = zeb::channel::DecodeChannelListPayload(bytes + zeb::channel::kChannelListHeaderSize,
                                                       size_t(file.size()) - zeb::channel::kChannelListHeaderSize);
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    manager->Init();
    // As the window builds the all-services list: listed records in the middleware's order, the
    // name field copied up to its first NUL.
    for (const service_info_t &record : records_) {
        if (!record.m_bIsVaild) continue;
        auto *channel = new ChannelsItem{};
        channel->lcnData = record.m_dwLcn;
        // qstrnlen stops at SERVICE_NAME_MAX, so a name that fills its whole field without a NUL
        // is not read past the end.
        channel->channelsName =
            zeb::uitest::mallocCopy(QByteArray(record.m_pbServiceName, int(qstrnlen(record.m_pbServiceName, SERVICE_NAME_MAX))));
        channel->logPicData =
            zeb::uitest::mallocCopy(manager->GetChannelLogo(record.m_pbServiceName, record.m_bSerNameLen).toUtf8());
        // The programme fields point at the shared empty text and not at copies of their own, so
        // code that frees or replaces one must first compare it with SharedEmptyText().
        channel->eventName = SharedEmptyText();
        channel->startTimeChr = SharedEmptyText();
        channel->endTimeChr = SharedEmptyText();
        // The entry gets its own copy of the record and no pointer into records_, so it can be
        // released independently of that list.
        auto *entry = new PlaylistItemInfo{new service_info_t(record), channel};
        PlayListDataBase::GetAllServicePlayList()->AddNode(entry);
        PlayListDataBase::GetCurrentPlayList()->AddNode(entry);
    }
    panel_ = new PlayList;
    panel_->SetPlayListType(0);
    {
        // Refresh reads the shared lists and runs under their mutex. The inner scope gives the
        // lock back before the wait below lets the event loop run.
        std::lock_guard<PlayListMutex> locker(g_PlayListMutex);
        panel_->Refresh();
    }
    // With dragging off, the simulated clicks cannot move a row and upset the order that the tests
    // compare.
    panel_->ListView()->SetDragMoveEnabled(false);
    panel_->setStyleSheet(QStringLiteral("QWidget{background-color: rgb(20,20,20); color: white;}"));
    // Nine rows of 90 pixels take 810, which leaves 50 of the panel's height for everything else.
    panel_->resize(460, 860);
    panel_->move(0, 0);
    panel_->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel_));
}

void TestPlayListDemo::cleanupTestCase() {
    // The panel goes before the entries its rows were built from. After a skipped setup the
    // pointer is null and delete does nothing.
    delete panel_;
    // Without records setup ended before it touched the manager or the lists, so there is nothing
    // to tear down.
    if (!records_.empty()) {
        PlayListDataBase::GetCurrentPlayList()->ClearNode();
        zeb::uitest::releaseAll(PlayListDataBase::GetAllServicePlayList());
        ZebPlayerManager::DestroyInstance();
        PlayListDataBase::DestroyPlayLists();
        Settings::Close();
    }
}

void TestPlayListDemo::rowsFollowTheDemoSet() {
    const QStringList names = demoNames();
    // The comparison below takes one name per row by index, so the number of names has to be
    // settled first.
    QCOMPARE(names.size(), 9);
    QVERIFY(names.contains(QStringLiteral("Zeb Radio Süd")));
    PlayListView *list = panel_->ListView();
    QCOMPARE(list->count(), 9);
    for (int i = 0; i < list->count(); ++i) {
        const QLabel *logo = list->itemWidget(list->item(i))->findChild<QLabel *>(QStringLiteral("LogoLabel"));
        QCOMPARE(logo->text(), names.at(i));
    }
}

void TestPlayListDemo::clickAndReturnHandOverTheKey() {
    PlayListView *list = panel_->ListView();
    // The window's channel change reads the entry's service record and sends its first 24 bytes.
    QList<QByteArray> keys;
    // An index without a service, such as -1, adds an empty key, which then fails the comparison
    // instead of being read through a null pointer.
    connect(panel_, &PlayList::ItemClickedSig, this, [&](int index) {
        const service_info_t *service = panel_->GetServiceInfo(unsigned(index));
        keys << (service ? QByteArray(reinterpret_cast<const char *>(&service->m_stService), sizeof(dvb_service_t))
                         : QByteArray());
    });
    for (int i = 0; i < list->count(); ++i) {
        const PlaylistItemInfo *entry = PlayListDataBase::GetCurrentPlayList()->GetItemInfo(i);
        // The length is written as 24 here but as sizeof(dvb_service_t) in the handler, so a
        // change in the size of that structure fails the comparison.
        const QByteArray expected(reinterpret_cast<const char *>(&entry->pServiceInfo->m_stService), 24);
        keys.clear();
        list->scrollToItem(list->item(i));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
        // The click has made row i current, and Return reports the current row. Each pass
        // therefore collects two keys, first from the click and then from Return, and both must be
        // the key of entry i.
        QTest::keyRelease(list, Qt::Key_Return);
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys.at(0), expected);
        QCOMPARE(keys.at(1), expected);
    }
    // The handler refers to the local keys, so the connection must end before this function
    // returns; the panel lives on.
    disconnect(panel_, &PlayList::ItemClickedSig, this, nullptr);
    list->scrollToTop();
}

void TestPlayListDemo::golden() {
    // The click test leaves a selected and current row that would show in the picture. Qt keeps
    // the two states apart, so both are cleared.
    panel_->ListView()->clearSelection();
    panel_->ListView()->setCurrentItem(nullptr);
    // Lets the event loop handle the pending updates before the panel is grabbed.
    QTest::qWait(50);
    const QImage picture = panel_->grab().toImage();
    // The size passed is half the panel's 460 by 860 in each direction. An empty result means a
    // match; any other text becomes the failure message.
    const QString difference = zeb::uitest::compareWithGolden(picture, QStringLiteral("playlist_demo"), 16, 0.01,
                                                              QSize(230, 430));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

ZEB_QTEST_MAIN(TestPlayListDemo)
#include "tst_playlist_demo.moc"
