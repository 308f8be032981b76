// The application manager's custom and deleted list files: what a save and a read keep, the
// bounds of the names file, the failures, and what the manager writes at exit.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <csignal>
#include <cstring>

#include <sys/resource.h>

#include "dvbtext.h"
#include "playlist_entries.h"
#include "playlistdatabase.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

using zeb::uitest::EntrySpec;
using zeb::uitest::makeEntry;
using zeb::uitest::mallocCopy;
using zeb::uitest::readFile;
using zeb::uitest::writeFile;

namespace {

// Every kind of field at its edges: names that are not UTF-8, one-byte fields above 127 and below
// 32, the widest frequency and network id, a full 128-byte service name without terminator.
QList<PlaylistItemInfo *> edgeEntries() {
    // The order matters: roundTrip looks up the PLP id in the first object of the file, so the ZDF
    // entry has to come first.
    QList<PlaylistItemInfo *> entries;
    // The last two bytes are not valid UTF-8, so this name comes back unchanged only from the
    // custom list, while the deleted list returns replacement characters.
    PlaylistItemInfo *zdf = makeEntry({"\x05ZDF HD \xff\xfe", 65535, 513, 28006, 4294967295u, 2, 200, 7});
    service_info_t &s = *zdf->pServiceInfo;
    s.m_stService.m_bTunerType = 3;
    s.m_stService.m_bReserv = 0x1F;
    s.m_stService.m_bBandwidth = 8;
    s.m_stService.m_dwModulation = 0xFFFFFFFF;
    s.m_stService.m_dwSymbolRate = 6900000;
    s.m_bIsVaild = 1;
    s.m_bSerType = 0x19;
    s.m_bPrvdNameLen = 3;
    // The literal is split because D and F are hex digits and would otherwise be read as part of
    // the escape \xa4. The five bytes are Z, the two of the umlaut, D and F.
    std::memcpy(s.m_pbProNetName, "Z\xc3\xa4" "DF", 5);
    s.m_bVolume = 255;
    s.m_bStereoMode = 0;
    s.m_bAudioIndex = 1;
    s.m_bSublangIndex = 10;
    s.m_bPlpId = 200;
    s.m_bProfileType = 128;
    s.m_bIsLcnValid = 1;
    s.m_bIsVisible = 1;
    ChannelsItem &c = *zdf->pChannelsItem;
    c.lcnData = 0x100000002LL;  // the file keeps the low 32 bits
    c.progress = 42;
    // Split for the same reason: the final e would extend the escape \x9f.
    c.eventName = mallocCopy("Nachrichten f\xc3\xbcr Stra\xc3\x9f" "e");
    c.startTimeChr = mallocCopy("20:15");
    c.endTimeChr = mallocCopy("21:00");
    entries << zdf;

    PlaylistItemInfo *full = makeEntry({QByteArray(128, 'N'), 8468, 1, 2, 482000, 3});
    // Only the channel name changes; the service name keeps its 128 N. The two names of this entry
    // now differ, so mixing them up would show.
    full->pChannelsItem->channelsName[0] = char(0xC8);  // ISO 6937 diaeresis
    entries << full;

    PlaylistItemInfo *noChannel = makeEntry({"Radio", 8468, 1, 3, 490000});
    // A temporary node that holds only the channel part lets the list's own code free that part,
    // while the service record stays with noChannel. The pointer must then be cleared, or the
    // entry would keep a freed channel.
    PlayListDataBase::FreeNode(new PlaylistItemInfo{nullptr, noChannel->pChannelsItem});
    noChannel->pChannelsItem = nullptr;
    entries << noChannel;

    PlaylistItemInfo *noService = makeEntry({"Kein Dienst"});
    delete noService->pServiceInfo;
    noService->pServiceInfo = nullptr;
    entries << noService;

    // An ordinary entry after the odd ones: if one of them took too many or too few bytes from the
    // names file, the names here would be wrong.
    entries << makeEntry({"Das Erste HD", 8468, 1, 4, 506000, 1});
    return entries;
}

// The list's previous entries are released first, so the entries passed in must not already be in
// it. Callers that compare later keep their own copy of the pointers.
void fill(PlayListDataBase *list, const QList<PlaylistItemInfo *> &entries) {
    zeb::uitest::releaseAll(list);
    list->AddNodes(entries);
}

// A failing check leaves only this function, not the test that called it; QtTest still records the
// failure.
void compareService(const service_info_t *restored, const service_info_t *original, bool rawNames) {
    QVERIFY(restored && original);
    service_info_t expected = *original;
    // A name comes back into its field with a terminator; names that are not UTF-8 only from the
    // custom list's names file.
    QByteArray name(original->m_pbServiceName, int(qstrnlen(original->m_pbServiceName, SERVICE_NAME_MAX)));
    // The deleted list stores the name as JSON text, so bytes that are not UTF-8 become
    // replacement characters, and the name can grow before it is cut.
    if (!rawNames) name = QString::fromUtf8(name).toUtf8();
    name = name.left(SERVICE_NAME_MAX - 1);
    // Clearing the whole field first also demands zeros behind the name. The 128 N are expected
    // back as 127 N and one zero.
    std::memset(expected.m_pbServiceName, 0, SERVICE_NAME_MAX);
    std::memcpy(expected.m_pbServiceName, name.constData(), size_t(name.size()));
    // The two names are compared on their own first because QCOMPARE prints both values; the
    // memcmp below covers the remaining fields but can only say that something differs.
    QCOMPARE(QByteArray(restored->m_pbServiceName, SERVICE_NAME_MAX), QByteArray(expected.m_pbServiceName, SERVICE_NAME_MAX));
    QCOMPARE(QByteArray(restored->m_pbProNetName, SERVICE_NAME_MAX), QByteArray(expected.m_pbProNetName, SERVICE_NAME_MAX));
    QVERIFY(std::memcmp(restored, &expected, sizeof expected) == 0);
}

}  // namespace

// QtTest runs the slots in the order they are declared, and init() before each test and each data
// row. exitWithChanges has to stay last, because it destroys the manager, the lists and the
// settings and sets up nothing again.
class TestPlayListFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void noCurrentList();
    void roundTrip_data();
    void roundTrip();
    void readingTwiceDoublesTheList();
    void logoOfTheCustomList();
    void serviceNameHoldingZeroBytes();
    void emptyList();
    void numbers_data();
    void numbers();
    void namesFileBounds_data();
    void namesFileBounds();
    void unopenableNamesFile();
    void fullDiskKeepsThePair();
    void missingFiles();
    void damagedFile_data();
    void damagedFile();
    void exitWithoutChanges();
    void exitWithChanges();

private:
    // The trailing slash is needed: file() appends the name directly.
    QString folder() const { return zeb::uitest::homePath() + QStringLiteral("/lists/Home/"); }
    QString file(const char *name) const { return folder() + QLatin1String(name); }
    // Returns a copy of the pointer list, which stays as it is when the list is cleared or
    // refilled; the entries are still the same objects.
    QList<PlaylistItemInfo *> entriesOf(PlayListDataBase *list) const { return *list->GetNodeList(); }

    // Shared by all tests. exitWithoutChanges destroys the instance and stores the new one here.
    ZebPlayerManager *manager_ = nullptr;
};

void TestPlayListFiles::initTestCase() {
    manager_ = ZebPlayerManager::GetInstance();
    manager_->Init();
}

void TestPlayListFiles::init() {
    // Removes what the previous row left, including ".bad" files and folders put in a file's
    // place, so that the directory listings checked below start from nothing.
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
    // Set again for each test, since noCurrentList changes it and exitWithoutChanges continues
    // with a new manager.
    manager_->SetCurrentChannelList(folder());
    zeb::uitest::releaseAll(PlayListDataBase::GetCustomPlayList());
    zeb::uitest::releaseAll(PlayListDataBase::GetDeletePlayList());
}

void TestPlayListFiles::noCurrentList() {
    manager_->SetCurrentChannelList(QString());
    // One entry in the custom list, so that the refused save cannot be explained by an empty list,
    // and the count afterwards shows that the refused reads changed nothing.
    PlayListDataBase::GetCustomPlayList()->AddNode(makeEntry({"a"}));
    for (auto save : {&ZebPlayerManager::SaveCustomPlayList, &ZebPlayerManager::SaveDeletePlayList}) {
        // Besides hiding the message, this makes the test fail if it does not appear, so each call
        // has to report the missing list.
        QTest::ignoreMessage(QtDebugMsg, "no channel list in use: the list files are left alone");
        QVERIFY(!(manager_->*save)());
    }
    for (auto read : {&ZebPlayerManager::ReadCustomPlayList, &ZebPlayerManager::ReadDeletePlayList}) {
        QTest::ignoreMessage(QtDebugMsg, "no channel list in use: the list files are left alone");
        (manager_->*read)();
    }
    QCOMPARE(PlayListDataBase::GetCustomPlayList()->GetCount(), 1);
    QCOMPARE(PlayListDataBase::GetDeletePlayList()->GetCount(), 0);
    // With an empty folder the bare file name would be a path in the working directory, so that is
    // where a wrongly written file would appear.
    QVERIFY(!QFile::exists(QStringLiteral("DeletePlayList.json")));
    // A folder without its trailing separator gets one.
    manager_->SetCurrentChannelList(folder().chopped(1));
    manager_->SaveDeletePlayList();
    // Without the added separator the file would be "HomeDeletePlayList.json", one level up.
    QVERIFY(QFile::exists(file("DeletePlayList.json")));
}

void TestPlayListFiles::roundTrip_data() {
    QTest::addColumn<bool>("custom");
    QTest::newRow("custom list") << true;
    QTest::newRow("deleted list") << false;
}

void TestPlayListFiles::roundTrip() {
    QFETCH(bool, custom);
    PlayListDataBase *list = custom ? PlayListDataBase::GetCustomPlayList() : PlayListDataBase::GetDeletePlayList();
    QList<PlaylistItemInfo *> originals = edgeEntries();
    fill(list, originals);
    // Added to the list but not to originals, so the list holds six entries and originals five;
    // the null one is checked separately after the loop.
    list->AddNode(nullptr);
    zeb::uitest::saveAndReadBack(*manager_, custom);
    const QList<PlaylistItemInfo *> restored = entriesOf(list);
    QCOMPARE(restored.size(), originals.size() + 1);
    for (int i = 0; i < originals.size(); ++i) {
        const PlaylistItemInfo *was = originals.at(i);
        const PlaylistItemInfo *is = restored.at(i);
        QCOMPARE(is->pServiceInfo != nullptr, was->pServiceInfo != nullptr);
        if (was->pServiceInfo) compareService(is->pServiceInfo, was->pServiceInfo, custom);
        // The channel part is expected even where the entry had none. It then comes back with
        // empty texts and zeros, which the branch below checks.
        QVERIFY(is->pChannelsItem);
        const ChannelsItem *c = is->pChannelsItem;
        if (!was->pChannelsItem) {
            QCOMPARE(QByteArray(c->channelsName), QByteArray());
            QCOMPARE(QByteArray(c->eventName), QByteArray());
            QCOMPARE(c->lcnData, 0);
            // The custom list works out the logo from the channel name, and an empty name gives
            // the default picture. The deleted list takes what its file holds, here nothing.
            QCOMPARE(QByteArray(c->logPicData), custom ? QByteArray("DefaultLogo.png") : QByteArray());
            continue;
        }
        const ChannelsItem *w = was->pChannelsItem;
        const QByteArray name(w->channelsName);
        QCOMPARE(QByteArray(c->channelsName), custom ? name : QString::fromUtf8(name).toUtf8());
        QCOMPARE(QByteArray(c->eventName), QByteArray(w->eventName));
        QCOMPARE(QByteArray(c->startTimeChr), QByteArray(w->startTimeChr));
        QCOMPARE(QByteArray(c->endTimeChr), QByteArray(w->endTimeChr));
        QCOMPARE(c->progress, w->progress);
        // The narrowing cast mirrors the file: 0x100000002 is expected back as 2.
        QCOMPARE(c->lcnData, qint64(qint32(w->lcnData)));
        // These two are expected as zero whatever the entry held, so they are not compared with
        // it.
        QCOMPARE(c->eventStart, 0);
        QCOMPARE(c->duration, 0);
    }
    // The null entry comes back as an entry with neither part.
    QCOMPARE(restored.last()->pServiceInfo, nullptr);
    QCOMPARE(restored.last()->pChannelsItem, nullptr);
    // The PLP id of 200 is one character.
    const QJsonObject first = QJsonDocument::fromJson(readFile(file(custom ? "CustomPlayList.json" : "DeletePlayList.json")))
                                  .object()["PlaylistItemInfo"].toArray().first().toObject();
    // Looks into the file itself, because a change of format made in both the writer and the
    // reader would pass the round trip. The byte 200 has to be a string holding the character
    // U+00C8, not a number.
    QCOMPARE(first["service_info_t"].toObject()["m_bPlpId"].toString(), QString(QChar(200)));
    zeb::uitest::releaseAll(originals);
}

void TestPlayListFiles::readingTwiceDoublesTheList() {
    QList<PlaylistItemInfo *> originals = edgeEntries();
    fill(PlayListDataBase::GetCustomPlayList(), originals);
    fill(PlayListDataBase::GetDeletePlayList(), {});
    manager_->SaveCustomPlayList();
    // ClearNode empties the list without releasing the entries, which are still needed for the
    // comparison and are released at the end.
    PlayListDataBase::GetCustomPlayList()->ClearNode();
    manager_->ReadCustomPlayList();
    manager_->ReadCustomPlayList();
    const QList<PlaylistItemInfo *> restored = entriesOf(PlayListDataBase::GetCustomPlayList());
    // Reading appends to the list and does not replace it, so the five entries become ten.
    QCOMPARE(restored.size(), 2 * originals.size());
    for (int i = 0; i < originals.size(); ++i) {
        if (!originals.at(i)->pServiceInfo) continue;
        // Checks the second half, at i + 5: the second read has to start at the beginning of the
        // names file again for these names to be right.
        compareService(restored.at(i + originals.size())->pServiceInfo, originals.at(i)->pServiceInfo, true);
    }
    zeb::uitest::releaseAll(originals);
}

void TestPlayListFiles::logoOfTheCustomList() {
    fill(PlayListDataBase::GetCustomPlayList(), {makeEntry({"ZDF HD"})});
    fill(PlayListDataBase::GetDeletePlayList(), {makeEntry({"ZDF HD"})});
    manager_->SaveCustomPlayList();
    manager_->SaveDeletePlayList();
    for (const char *name : {"CustomPlayList.json", "DeletePlayList.json"}) {
        QByteArray json = readFile(file(name));
        // Makes sure the text to be replaced is there; otherwise the edit would change nothing and
        // the checks below would prove nothing.
        QVERIFY(json.contains("\"DefaultLogo.png\""));
        json.replace("\"DefaultLogo.png\"", "\"Edited.png\"");
        QVERIFY(writeFile(file(name), json));
    }
    zeb::uitest::releaseAll(PlayListDataBase::GetCustomPlayList());
    zeb::uitest::releaseAll(PlayListDataBase::GetDeletePlayList());
    manager_->ReadCustomPlayList();
    manager_->ReadDeletePlayList();
    // The edited value in the custom list's file is ignored: the logo is formed from the name
    // again, with the space turned into an underscore. The deleted list returns the edited value.
    QCOMPARE(QByteArray(PlayListDataBase::GetCustomPlayList()->GetItemInfo(0)->pChannelsItem->logPicData),
             QByteArray("ZDF_HD.png"));
    QCOMPARE(QByteArray(PlayListDataBase::GetDeletePlayList()->GetItemInfo(0)->pChannelsItem->logPicData),
             QByteArray("Edited.png"));
}

// The list rows read the service record's name with its length: a name whose form holds zero
// bytes comes back whole from the custom list's files.
void TestPlayListFiles::serviceNameHoldingZeroBytes() {
    // The length is given because the literal holds a zero byte: three bytes of prefix, five for
    // "Nova " and six for the rest make 14. In DVB text the prefix 10 00 02 selects ISO 8859-2,
    // where C8 and ED are the two accented letters expected below.
    const QByteArray czech("\x10\x00\x02Nova \xC8\xEDnema", 14);
    QList<PlaylistItemInfo *> originals{makeEntry({czech})};
    fill(PlayListDataBase::GetCustomPlayList(), originals);
    PlayListDataBase *list = zeb::uitest::saveAndReadBack(*manager_, true);
    // Can be released before the checks, since they compare with the local czech and not with the
    // entry.
    zeb::uitest::releaseAll(originals);
    QCOMPARE(list->GetCount(), 1);
    const service_info_t *service = list->GetItemInfo(0)->pServiceInfo;
    QVERIFY(service);
    // Built with the stored length; read as a C string the name would end after its first byte.
    QCOMPARE(QByteArray(service->m_pbServiceName, service->m_bSerNameLen), czech);
    QCOMPARE(DvbStringToQString(service->m_pbServiceName, service->m_bSerNameLen),
             QString::fromUtf16(u"Nova \u010C\u00EDnema"));
}

void TestPlayListFiles::emptyList() {
    manager_->SaveCustomPlayList();
    const QJsonDocument document = QJsonDocument::fromJson(readFile(file("CustomPlayList.json")));
    // Checked on its own because toArray() gives an empty array for a missing key too, so the next
    // check alone would pass without the key.
    QVERIFY(document.object()["PlaylistItemInfo"].isArray());
    QVERIFY(document.object()["PlaylistItemInfo"].toArray().isEmpty());
    // Asks for the file itself, since empty content alone need not mean that the names file was
    // written.
    QVERIFY(QFile::exists(file("CustomPlayList.data")));
    QCOMPARE(readFile(file("CustomPlayList.data")), QByteArray());
    manager_->ReadCustomPlayList();
    QCOMPARE(PlayListDataBase::GetCustomPlayList()->GetCount(), 0);
}

void TestPlayListFiles::numbers_data() {
    // The same value is written to the 32-bit frequency and the 16-bit network id, so each row
    // shows both widths.
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<uint>("frequency");
    QTest::addColumn<uint>("netId");
    QTest::newRow("widest") << QByteArray("4294967295") << 4294967295u << 65535u;
    // The fraction is dropped first, then the network id keeps the low 16 bits: 474000 - 7 * 65536
    // = 15248.
    QTest::newRow("fraction truncates") << QByteArray("474000.9") << 474000u << 15248u;
    // 4294967301 is 2^32 + 5, so 5 is left in both fields.
    QTest::newRow("wider than the field keeps the low bits") << QByteArray("4294967301") << 5u << 5u;
    QTest::newRow("negative keeps the low bits") << QByteArray("-1") << 4294967295u << 65535u;
    // A value that does not fit into 64 bits gives 0 and not some low bits; the next row checks
    // the same for the negative side.
    QTest::newRow("beyond 64 bits") << QByteArray("1e30") << 0u << 0u;
    QTest::newRow("below 64 bits") << QByteArray("-1e30") << 0u << 0u;
    // A number in quotes is a string and is not converted, so it reads as 0.
    QTest::newRow("not a number") << QByteArray("\"12\"") << 0u << 0u;
}

void TestPlayListFiles::numbers() {
    QFETCH(QByteArray, value);
    QFETCH(uint, frequency);
    QFETCH(uint, netId);
    // The JSON is put together as text so that each value reaches the parser exactly as the row
    // spells it, be it 1e30 or a quoted string.
    const QByteArray json = R"({"PlaylistItemInfo": [{"pChannelsItem": {}, "service_info_t": {"m_pbServiceName": 0,
        "service_info_t": {"m_dwFrqn": )" + value + R"(, "m_dwNetId": )" + value + R"(}}}]})";
    QVERIFY(writeFile(file("DeletePlayList.json"), json));
    manager_->ReadDeletePlayList();
    const PlaylistItemInfo *entry = PlayListDataBase::GetDeletePlayList()->GetItemInfo(0);
    QVERIFY(entry && entry->pServiceInfo);
    QCOMPARE(entry->pServiceInfo->m_stService.m_dwFrqn, frequency);
    QCOMPARE(uint(entry->pServiceInfo->m_stService.m_dwNetId), netId);
    // An empty channel object gives no channel part, unlike the object written for an entry
    // without a channel in roundTrip, which comes back with empty texts.
    QCOMPARE(entry->pChannelsItem, nullptr);
}

void TestPlayListFiles::namesFileBounds_data() {
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QByteArray>("names");
    QTest::addColumn<QByteArrayList>("restored");
    // Each entry: channel name count, service name count.
    QTest::newRow("in step") << QList<int>{2, 3, 1, 1} << QByteArray("abcdefg") << QByteArrayList{"ab", "cde", "f", "g"};
    // A negative count gives an empty name and does not move the position, so the next name still
    // starts at "a".
    QTest::newRow("negative reads nothing") << QList<int>{-5, 3, 2, 0} << QByteArray("abcdefg")
                                            << QByteArrayList{"", "abc", "de", ""};
    // After "ab" five bytes are left; the count of 300 takes them all, and the names after it are
    // empty.
    QTest::newRow("beyond the end takes what is left") << QList<int>{2, 300, 4, 1} << QByteArray("abcdefg")
                                                       << QByteArrayList{"ab", "cdefg", "", ""};
    // All 200 bytes are used up although only 127 fit into the field. If the position moved by 127
    // only, the next name would be "n" and not "x".
    QTest::newRow("service name cut to its field")
        << QList<int>{0, 200, 1, 1} << QByteArray(200, 'n') + "xy" << QByteArrayList{"", QByteArray(127, 'n'), "x", "y"};
    // The first service count is written as the string "7" and has to count as 0. Were it read as
    // 7, it would swallow the "bc" that belongs to the second entry.
    QTest::newRow("not a number") << QList<int>{1, 0, 1, 1} << QByteArray("abc") << QByteArrayList{"a", "", "b", "c"};
}

void TestPlayListFiles::namesFileBounds() {
    QFETCH(QList<int>, counts);
    QFETCH(QByteArray, names);
    QFETCH(QByteArrayList, restored);
    QJsonArray entries;
    for (int i = 0; i < counts.size(); i += 2) {
        QJsonObject channel{{"channelsName", counts.at(i)}, {"eventName", ""}};
        QJsonObject service{{"m_pbServiceName", counts.at(i + 1)}};
        // The table can hold only ints, so the string is put in here, for the first entry of that
        // row alone.
        if (QTest::currentDataTag() == QByteArray("not a number") && i == 0) service["m_pbServiceName"] = "7";
        entries.append(QJsonObject{{"pChannelsItem", channel}, {"service_info_t", service}});
    }
    QVERIFY(writeFile(file("CustomPlayList.json"), QJsonDocument(QJsonObject{{"PlaylistItemInfo", entries}}).toJson()));
    QVERIFY(writeFile(file("CustomPlayList.data"), names));
    manager_->ReadCustomPlayList();
    PlayListDataBase *list = PlayListDataBase::GetCustomPlayList();
    QCOMPARE(list->GetCount(), counts.size() / 2);
    for (int i = 0; i < list->GetCount(); ++i) {
        const PlaylistItemInfo *entry = list->GetItemInfo(i);
        QCOMPARE(QByteArray(entry->pChannelsItem->channelsName), restored.at(2 * i));
        QCOMPARE(QByteArray(entry->pServiceInfo->m_pbServiceName), restored.at(2 * i + 1));
    }
}

void TestPlayListFiles::unopenableNamesFile() {
    fill(PlayListDataBase::GetCustomPlayList(), {makeEntry({"old"})});
    manager_->SaveCustomPlayList();
    const QByteArray oldJson = readFile(file("CustomPlayList.json"));
    QVERIFY(QFile::remove(file("CustomPlayList.data")));
    // A folder under the names file's name makes opening it for writing fail whatever the user's
    // rights are.
    QVERIFY(QDir().mkpath(file("CustomPlayList.data")));
    fill(PlayListDataBase::GetCustomPlayList(), {makeEntry({"new"}), makeEntry({"newer"})});
    QTest::ignoreMessage(QtDebugMsg, "open data file fail!");
    manager_->SaveCustomPlayList();
    // The records must stay byte for byte when the names cannot be written: new records beside the
    // old or missing names would no longer match.
    QCOMPARE(readFile(file("CustomPlayList.json")), oldJson);
    QVERIFY(QFileInfo(file("CustomPlayList.data")).isDir());
    // Only plain files are listed, so the folder does not count; a temporary file left behind by
    // the failed save would.
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{"CustomPlayList.json"});
}

// A save of a new order that runs out of room part-way (the names fit, the records do not) keeps
// the old pair: read back, every entry has its own name, in the old order.
void TestPlayListFiles::fullDiskKeepsThePair() {
    fill(PlayListDataBase::GetCustomPlayList(), {makeEntry({"ARD", 8468, 1, 1}), makeEntry({"ZDFHD", 8468, 1, 2})});
    QVERIFY(manager_->SaveCustomPlayList());
    // The new order shows a half-finished save. The old names file holds "ARDARDZDFHDZDFHD" with
    // counts 3, 3, 5, 5 in the records. New names "ZDFHDZDFHDARDARD" read with those old counts
    // would begin with "ZDF" and "HDZ".
    PlayListDataBase::GetCustomPlayList()->MoveNode(1, 0);
    // Files written by this process are cut at 200 bytes: room for the names, not for the records.
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error, as it would on a full disk.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 200;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = manager_->SaveCustomPlayList();
    // Limit and handler are put back before the result is checked, because a failing QVERIFY
    // returns at once and would leave the limit on for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!saved);

    fill(PlayListDataBase::GetCustomPlayList(), {});
    manager_->ReadCustomPlayList();
    QVERIFY(!manager_->CustomNamesLost());
    QByteArrayList names;
    for (const PlaylistItemInfo *entry : entriesOf(PlayListDataBase::GetCustomPlayList())) {
        // Both names of an entry in one string, so that a shift between channel and service names
        // shows as well.
        names << QByteArray(entry->pChannelsItem->channelsName) + '/' + QByteArray(entry->pServiceInfo->m_pbServiceName);
    }
    QCOMPARE(names, (QByteArrayList{"ARD/ARD", "ZDFHD/ZDFHD"}));
    // The list is sorted by name and complete, so it also shows that the failed save left no
    // temporary file.
    QCOMPARE(QDir(folder()).entryList(QDir::Files), (QStringList{"CustomPlayList.data", "CustomPlayList.json"}));
}

// A list not saved yet reads as none, and says nothing a user would take for an error.
void TestPlayListFiles::missingFiles() {
    fill(PlayListDataBase::GetCustomPlayList(), {});
    manager_->ReadCustomPlayList();
    manager_->ReadDeletePlayList();
    QCOMPARE(manager_->LastCustomListRead(), ZebPlayerManager::StoredList::Missing);
    QVERIFY(!manager_->CustomNamesLost());
    QCOMPARE(PlayListDataBase::GetCustomPlayList()->GetCount(), 0);
    QCOMPARE(PlayListDataBase::GetDeletePlayList()->GetCount(), 0);
    // Reading must not create the files it did not find.
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList());
    // Without its names file the records still count; their names are lost.
    fill(PlayListDataBase::GetCustomPlayList(), {makeEntry({"a"}), makeEntry({"b", 8468, 1, 2})});
    QVERIFY(manager_->SaveCustomPlayList());
    QVERIFY(QFile::remove(file("CustomPlayList.data")));
    fill(PlayListDataBase::GetCustomPlayList(), {});
    manager_->ReadCustomPlayList();
    // The state describes the records file alone. The loss of the names is reported separately, so
    // two records without names still read as whole.
    QCOMPARE(manager_->LastCustomListRead(), ZebPlayerManager::StoredList::Whole);
    QVERIFY(manager_->CustomNamesLost());
    QCOMPARE(PlayListDataBase::GetCustomPlayList()->GetCount(), 2);
    // The service id comes from the records file and is right even though the name is gone.
    QCOMPARE(PlayListDataBase::GetCustomPlayList()->GetItemInfo(1)->pServiceInfo->m_stService.m_dwServiceId, u16(2));
}

void TestPlayListFiles::damagedFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("state");  // of the custom list's read
    QTest::addColumn<bool>("namesLost");
    QTest::addColumn<bool>("kept");  // ".bad" beside
    // Records that come back of the custom and of the deleted list; -1: some, not all.
    QTest::addColumn<int>("custom");
    QTest::addColumn<int>("deleted");
    using S = ZebPlayerManager::StoredList;
    // Kept as int so that the enum needs no metatype for the data table; damagedFile casts the
    // read's result the same way.
    const int whole = int(S::Whole), damaged = int(S::Damaged);
    QTest::newRow("json cut") << "CustomPlayList.json" << "cut" << damaged << false << true << -1 << 4;
    QTest::newRow("json garbage") << "CustomPlayList.json" << "garbage" << damaged << false << true << 0 << 4;
    QTest::newRow("json 64 MiB") << "CustomPlayList.json" << "64 MiB" << damaged << false << true << 0 << 4;
    // A read-only file can still be read, so it is no damage: nothing is lost and no ".bad" is
    // made.
    QTest::newRow("json read-only") << "CustomPlayList.json" << "read-only" << whole << false << false << 6 << 4;
    QTest::newRow("json folder") << "CustomPlayList.json" << "folder" << damaged << false << true << 0 << 4;
    QTest::newRow("json 0 bytes") << "CustomPlayList.json" << "0 bytes" << damaged << false << true << 0 << 4;
    // Damage to the names file costs only the names: all six records come back and the state stays
    // whole.
    QTest::newRow("names cut") << "CustomPlayList.data" << "cut" << whole << true << true << 6 << 4;
    QTest::newRow("names garbage") << "CustomPlayList.data" << "garbage" << whole << true << true << 6 << 4;
    QTest::newRow("names 64 MiB") << "CustomPlayList.data" << "64 MiB" << whole << true << true << 6 << 4;
    QTest::newRow("names read-only") << "CustomPlayList.data" << "read-only" << whole << false << false << 6 << 4;
    QTest::newRow("names folder") << "CustomPlayList.data" << "folder" << whole << true << true << 6 << 4;
    QTest::newRow("names 0 bytes") << "CustomPlayList.data" << "0 bytes" << whole << true << true << 6 << 4;
    // From here on the deleted list's file is the damaged one, and the custom list must come back
    // complete, names included.
    QTest::newRow("deleted cut") << "DeletePlayList.json" << "cut" << whole << false << true << 6 << -1;
    QTest::newRow("deleted garbage") << "DeletePlayList.json" << "garbage" << whole << false << true << 6 << 0;
    QTest::newRow("deleted 64 MiB") << "DeletePlayList.json" << "64 MiB" << whole << false << true << 6 << 0;
    QTest::newRow("deleted read-only") << "DeletePlayList.json" << "read-only" << whole << false << false << 6 << 4;
    QTest::newRow("deleted folder") << "DeletePlayList.json" << "folder" << whole << false << true << 6 << 0;
    QTest::newRow("deleted 0 bytes") << "DeletePlayList.json" << "0 bytes" << whole << false << true << 6 << 0;
}

// Each list file damaged one way: the damage is kept as ".bad", every record before it comes back
// in order, and the next save writes whole files again.
void TestPlayListFiles::damagedFile() {
    QFETCH(QString, name);
    QFETCH(QString, damage);
    QFETCH(int, state);
    QFETCH(bool, namesLost);
    QFETCH(bool, kept);
    QFETCH(int, custom);
    QFETCH(int, deleted);
    QList<PlaylistItemInfo *> customEntries, deletedEntries;
    // The names have different lengths, from "Sender x" to "Sender xxxxxx", so a names file read
    // out of step gives wrong text. The service ids 10 to 15 identify the records even without
    // names.
    for (int i = 0; i < 6; ++i) customEntries << makeEntry({"Sender " + QByteArray(i + 1, 'x'), 8468, 1, u16(10 + i)});
    for (int i = 0; i < 4; ++i) deletedEntries << makeEntry({"Weg " + QByteArray::number(i), 8468, 1, u16(20 + i)});
    fill(PlayListDataBase::GetCustomPlayList(), customEntries);
    fill(PlayListDataBase::GetDeletePlayList(), deletedEntries);
    QVERIFY(manager_->SaveCustomPlayList());
    QVERIFY(manager_->SaveDeletePlayList());
    const QString path = folder() + name;
    QVERIFY(zeb::uitest::damageFile(path, damage));

    PlayListDataBase *customList = PlayListDataBase::GetCustomPlayList();
    PlayListDataBase *deletedList = PlayListDataBase::GetDeletePlayList();
    // Cleared, not released: the entries are the reference for readBack and are released at the
    // end of the test.
    customList->ClearNode();
    deletedList->ClearNode();
    manager_->ReadCustomPlayList();
    manager_->ReadDeletePlayList();
    QCOMPARE(int(manager_->LastCustomListRead()), state);
    QCOMPARE(manager_->CustomNamesLost(), namesLost);
    QCOMPARE(QFileInfo::exists(path + QStringLiteral(".bad")), kept);
    // The checks inside the lambda leave only the lambda. The count is checked first, so the loop
    // never runs past the end of originals.
    const auto readBack = [](PlayListDataBase *list, const QList<PlaylistItemInfo *> &originals, int expected,
                             bool names) {
        const int count = list->GetCount();
        if (expected < 0) QVERIFY2(count > 0 && count < originals.size(), qPrintable(QString::number(count)));
        else QCOMPARE(count, expected);
        for (int i = 0; i < count; ++i) {
            const service_info_t *is = list->GetItemInfo(i)->pServiceInfo;
            const service_info_t *was = originals.at(i)->pServiceInfo;
            QCOMPARE(is->m_stService.m_dwServiceId, was->m_stService.m_dwServiceId);
            // Names are compared only when they were not reported lost; the service ids above show
            // the order in either case.
            if (names) QCOMPARE(QByteArray(is->m_pbServiceName), QByteArray(was->m_pbServiceName));
        }
    };
    readBack(customList, customEntries, custom, !namesLost);
    readBack(deletedList, deletedEntries, deleted, true);

    // Whatever lay in the file's place, the next save writes both lists whole.
    QVERIFY(manager_->SaveCustomPlayList());
    QVERIFY(manager_->SaveDeletePlayList());
    // The lists now hold the entries made by the read, which are separate objects from
    // customEntries and deletedEntries, so they are released here and those later.
    zeb::uitest::releaseAll(customList);
    zeb::uitest::releaseAll(deletedList);
    manager_->ReadCustomPlayList();
    manager_->ReadDeletePlayList();
    QCOMPARE(manager_->LastCustomListRead(), ZebPlayerManager::StoredList::Whole);
    QVERIFY(!manager_->CustomNamesLost());
    QCOMPARE(customList->GetCount(), custom < 0 ? customList->GetCount() : custom);
    // A list cut part-way has no fixed count, so here it only has to be non-empty; zero is
    // accepted just for the rows that expect no records.
    QVERIFY(customList->GetCount() > 0 || custom == 0);
    zeb::uitest::releaseAll(customEntries);
    zeb::uitest::releaseAll(deletedEntries);
}

void TestPlayListFiles::exitWithoutChanges() {
    fill(PlayListDataBase::GetCustomPlayList(), {makeEntry({"a"})});
    fill(PlayListDataBase::GetDeletePlayList(), {makeEntry({"b"}), makeEntry({"c"})});
    const QString names = manager_->GetDataPath() + QStringLiteral("Configure/ChannelListName.json");
    // Removed first, so that finding it after DestroyInstance proves that the manager wrote it at
    // exit, even without list changes.
    QFile::remove(names);
    manager_->SetPlayListChanged(false);
    ZebPlayerManager::DestroyInstance();
    QVERIFY(!QFile::exists(file("CustomPlayList.json")));
    QVERIFY(!QFile::exists(file("DeletePlayList.json")));
    // Destroying the manager empties the deleted list but leaves the custom one filled, so whoever
    // destroys the manager still has to release the custom entries.
    QCOMPARE(PlayListDataBase::GetDeletePlayList()->GetCount(), 0);
    QCOMPARE(PlayListDataBase::GetCustomPlayList()->GetCount(), 1);
    QVERIFY(QFile::exists(names));
    // The tests after this one need a manager again; init() then gives it the folder.
    manager_ = ZebPlayerManager::GetInstance();
    manager_->Init();
}

void TestPlayListFiles::exitWithChanges() {
    fill(PlayListDataBase::GetCustomPlayList(), {makeEntry({"a"})});
    fill(PlayListDataBase::GetDeletePlayList(), {makeEntry({"b"}), makeEntry({"c"})});
    // The only difference from the test above in what the manager is told: the flag decides
    // whether the two lists are written at exit.
    manager_->SetPlayListChanged(true);
    ZebPlayerManager::DestroyInstance();
    QCOMPARE(QJsonDocument::fromJson(readFile(file("CustomPlayList.json"))).object()["PlaylistItemInfo"].toArray().size(), 1);
    QCOMPARE(QJsonDocument::fromJson(readFile(file("DeletePlayList.json"))).object()["PlaylistItemInfo"].toArray().size(), 2);
    // One entry named "a" gives two bytes: first its channel name, then its service name, with no
    // separator between them.
    QCOMPARE(readFile(file("CustomPlayList.data")), QByteArray("aa"));
    QCOMPARE(PlayListDataBase::GetDeletePlayList()->GetCount(), 0);
    // Takes the place of a cleanupTestCase: the entries go first, while their list still exists,
    // then the lists, then the settings. manager_ must not be used after this.
    zeb::uitest::releaseAll(PlayListDataBase::GetCustomPlayList());
    PlayListDataBase::DestroyPlayLists();
    Settings::Close();
}

ZEB_QTEST_MAIN(TestPlayListFiles)
#include "tst_zebplayermanager_playlistfiles.moc"
