// The service records a scan of the generated demo set leaves in "channellist.txt" (fixture
// e2e_demo_channellist), through a save and a read of the custom and of the deleted list.

#include <QtTest>

#include <cstring>

#include "channel_list_file.h"
#include "ks_task.h"
#include "playlist_entries.h"
#include "playlistdatabase.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

// The length search stops at SERVICE_NAME_MAX, because a name that fills its field has no
// terminator to stop at.
QByteArray fieldText(const char *field) { return QByteArray(field, int(qstrnlen(field, SERVICE_NAME_MAX))); }

// What the record must look like after the trip: only the fields the files describe, names in
// their field with a terminator, and the names that pass through UTF-8 text as UTF-8 makes them.
service_info_t expectedRecord(const service_info_t &original, bool rawServiceName) {
    // Each field not copied below stays zero. The test compares the whole struct with memcmp, so a
    // stray value in one of them would fail the record.
    service_info_t expected{};
    expected.m_stService = original.m_stService;
    // These bytes came along with the copy of m_stService but do not survive the trip, so they are
    // expected as zero.
    std::memset(expected.m_stService.m_bUnused, 0, sizeof expected.m_stService.m_bUnused);
    auto throughText = [](const QByteArray &bytes) {
        QByteArray utf8 = QString::fromUtf8(bytes).toUtf8();
        // The cut leaves room for the terminator and never splits a character: while the first
        // dropped byte is a UTF-8 continuation byte (10xxxxxx), the end moves back. With a field
        // of 128 and a two-byte letter at offsets 126 and 127, the end goes from 127 to 126 and
        // the letter is dropped whole.
        int end = qMin(utf8.size(), SERVICE_NAME_MAX - 1);
        while (end < utf8.size() && end > 0 && (uchar(utf8[end]) & 0xC0) == 0x80) --end;
        return utf8.left(end);
    };
    // The custom list returns the raw bytes, cut at the field's size without regard to characters.
    // The provider name goes through text in both lists.
    const QByteArray service = rawServiceName ? fieldText(original.m_pbServiceName).left(SERVICE_NAME_MAX - 1)
                                              : throughText(fieldText(original.m_pbServiceName));
    const QByteArray provider = throughText(fieldText(original.m_pbProNetName));
    // Both names are at most SERVICE_NAME_MAX - 1 bytes, so the zeros already in the field
    // terminate them.
    std::memcpy(expected.m_pbServiceName, service.constData(), size_t(service.size()));
    std::memcpy(expected.m_pbProNetName, provider.constData(), size_t(provider.size()));
    expected.m_bIsVaild = original.m_bIsVaild;
    expected.m_bSerType = original.m_bSerType;
    expected.m_bSerNameLen = original.m_bSerNameLen;
    expected.m_bPrvdNameLen = original.m_bPrvdNameLen;
    expected.m_bVolume = original.m_bVolume;
    expected.m_bStereoMode = original.m_bStereoMode;
    expected.m_bAudioIndex = original.m_bAudioIndex;
    expected.m_bSublangIndex = original.m_bSublangIndex;
    expected.m_bPlpId = original.m_bPlpId;
    expected.m_bProfileType = original.m_bProfileType;
    expected.m_bIsLcnValid = original.m_bIsLcnValid;
    expected.m_bIsVisible = original.m_bIsVisible;
    expected.m_dwLcn = original.m_dwLcn;
    expected.m_bSgnlStrength = original.m_bSgnlStrength;
    expected.m_bSgnlQuality = original.m_bSgnlQuality;
    return expected;
}

// As the channel-list building makes an entry: the whole name field copied, behind it a NUL.
PlaylistItemInfo *entryOf(const service_info_t &record, const ZebPlayerManager &manager) {
    auto *channel = new ChannelsItem{};
    channel->lcnData = record.m_dwLcn;
    channel->channelsName = zeb::uitest::mallocCopy(fieldText(record.m_pbServiceName));
    // The logo is looked up with the raw field and its stored length, not with the text copied
    // into channelsName.
    channel->logPicData = zeb::uitest::mallocCopy(
        manager.GetChannelLogo(record.m_pbServiceName, record.m_bSerNameLen).toUtf8());
    channel->eventName = SharedEmptyText();
    channel->startTimeChr = SharedEmptyText();
    channel->endTimeChr = SharedEmptyText();
    // The entry gets its own copy of the record, so releasing it leaves the caller's record alone.
    return new PlaylistItemInfo{new service_info_t(record), channel};
}

}  // namespace

class TestDemoLists : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void demoSetThroughBothLists_data();
    void demoSetThroughBothLists();

private:
    // Decoded once and then only read; each data row builds its own entries from it.
    zeb::channel::ServiceList records_;
    // Stays null when initTestCase skips, which cleanupTestCase checks before it touches the
    // lists.
    ZebPlayerManager *manager_ = nullptr;
};

void TestDemoLists::initTestCase() {
    const QByteArray file = zeb::uitest::readFile(QStringLiteral(ZEB_E2E_CHANNELLIST "/channellist.txt"));
    // A file no longer than its header has no records, and the payload length computed below would
    // be zero or wrap around.
    if (file.size() <= int(zeb::channel::kChannelListHeaderSize)) {
        QSKIP("no channellist.txt of the demo set: run through ctest, which scans it first");
    }
    const auto *bytes = reinterpret_cast<const u8 *>(file.constData());
    QVERIFY(zeb::channel::DecodeChannelListHeader(bytes, size_t(file.size())));
    records_ = zeb::channel::DecodeChannelListPayload(bytes + zeb::channel::kChannelListHeaderSize,
                                                       size_t(file.size()) - zeb::channel::kChannelListHeaderSize);
    // At least six records, so that a nearly empty scan does not pass as a test of the demo set.
    QVERIFY(records_.size() > 5);
    manager_ = ZebPlayerManager::GetInstance();
    manager_->Init();
    const QString lists = zeb::uitest::homePath() + QStringLiteral("/lists/Demo/");
    QDir().mkpath(lists);
    manager_->SetCurrentChannelList(lists);
}

void TestDemoLists::cleanupTestCase() {
    if (!manager_) return;
    // The custom entries are released by hand while the list still exists. Destroying the manager
    // empties only the deleted list.
    zeb::uitest::releaseAll(PlayListDataBase::GetCustomPlayList());
    ZebPlayerManager::DestroyInstance();
    PlayListDataBase::DestroyPlayLists();
    Settings::Close();
}

void TestDemoLists::demoSetThroughBothLists_data() {
    QTest::addColumn<bool>("custom");
    QTest::newRow("custom list") << true;
    QTest::newRow("deleted list") << false;
}

void TestDemoLists::demoSetThroughBothLists() {
    QFETCH(bool, custom);
    PlayListDataBase *list = custom ? PlayListDataBase::GetCustomPlayList() : PlayListDataBase::GetDeletePlayList();
    zeb::uitest::releaseAll(list);
    for (const service_info_t &record : records_) list->AddNode(entryOf(record, *manager_));
    // A copy of the pointers, taken before the list is refilled from the files. The entries
    // themselves must outlive the trip, since they are compared below and released only at the
    // end.
    QList<PlaylistItemInfo *> originals = *list->GetNodeList();
    zeb::uitest::saveAndReadBack(*manager_, custom);
    QCOMPARE(list->GetCount(), originals.size());
    for (int i = 0; i < originals.size(); ++i) {
        const service_info_t expected = expectedRecord(*originals.at(i)->pServiceInfo, custom);
        const PlaylistItemInfo *restored = list->GetItemInfo(i);
        QVERIFY(restored->pServiceInfo);
        // The whole struct is compared, so a field that is missing from the files shows up as
        // well; the message gives the name of the failing record.
        QVERIFY2(std::memcmp(restored->pServiceInfo, &expected, sizeof expected) == 0,
                 fieldText(expected.m_pbServiceName).constData());
        // Unlike the service name, the channel name has no fixed field and is expected back at
        // full length.
        const QByteArray name(originals.at(i)->pChannelsItem->channelsName);
        QCOMPARE(QByteArray(restored->pChannelsItem->channelsName), custom ? name : QString::fromUtf8(name).toUtf8());
        QCOMPARE(QByteArray(restored->pChannelsItem->logPicData), QByteArray(originals.at(i)->pChannelsItem->logPicData));
        QCOMPARE(restored->pChannelsItem->lcnData, originals.at(i)->pChannelsItem->lcnData);
    }
    zeb::uitest::releaseAll(originals);
}

ZEB_QTEST_MAIN(TestDemoLists)
#include "tst_zebplayermanager_demolists.moc"
