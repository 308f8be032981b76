// The play-list models: positions, the identity rule, both sort orders and the release of entries.

#include <QtTest>

#include "playlist_entries.h"
#include "playlistdatabase.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

using zeb::uitest::EntrySpec;
using zeb::uitest::makeEntry;

namespace {

// A null entry shows as "-", so its position stays visible in the joined text.
QByteArray namesOf(const QList<PlaylistItemInfo *> &entries) {
    QByteArrayList names;
    for (const PlaylistItemInfo *entry : entries) names << (entry ? QByteArray(entry->pChannelsItem->channelsName) : "-");
    return names.join(',');
}

// Keeps the order of the specs. The caller owns the entries and has to release them.
QList<PlaylistItemInfo *> build(const QList<EntrySpec> &specs) {
    QList<PlaylistItemInfo *> entries;
    for (const EntrySpec &spec : specs) entries << makeEntry(spec);
    return entries;
}

// The names after SortNodes(mode) over the entries and a null pointer; the entries are released
// after, as sorting drops losers without releasing them.
QByteArray sortedNames(const QList<EntrySpec> &source, int mode) {
    // The separate entries list keeps every pointer, including those the sort removes from the
    // model, so all of them can be released. The names are copied out before that.
    PlayListDataBase list;
    QList<PlaylistItemInfo *> entries = build(source);
    list.AddNodes(entries);
    // The null goes in last. The expected texts for modes 0 and 1 contain no "-", so those sorts
    // must drop it.
    list.AddNode(nullptr);
    list.SortNodes(mode);
    const QByteArray names = namesOf(*list.GetNodeList());
    zeb::uitest::releaseAll(entries);
    return names;
}

}  // namespace

// QTest columns and QFETCH need the types registered as metatypes.
Q_DECLARE_METATYPE(EntrySpec)
Q_DECLARE_METATYPE(QList<EntrySpec>)

class TestPlayListDataBase : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void positions_data();
    void positions();
    void outOfRange();
    void identity_data();
    void identity();
    void defaultOrder_data();
    void defaultOrder();
    void lcnOrder_data();
    void lcnOrder();
    void otherModesKeepTheOrder();
    void freeNodeReleasesOwnTextsOnly();
    void instances();
};

// The ranking that defaultOrder() expects is not set up anywhere else in this file, so this has to
// run before the cases.
void TestPlayListDataBase::initTestCase() { ZebPlayerManager::GetInstance()->InitLizeChannelOrder(); }

// Indexes outside the list are clamped rather than refused: with three entries, -3 acts as 0 and 8
// acts as 3.
void TestPlayListDataBase::positions_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("order");
    QTest::newRow("-3 puts it first") << -3 << QByteArray("e,a,b,c");
    QTest::newRow("0 puts it first") << 0 << QByteArray("e,a,b,c");
    QTest::newRow("1") << 1 << QByteArray("a,e,b,c");
    QTest::newRow("count appends") << 3 << QByteArray("a,b,c,e");
    QTest::newRow("count + 5 appends") << 8 << QByteArray("a,b,c,e");
}

void TestPlayListDataBase::positions() {
    QFETCH(int, index);
    QFETCH(QByteArray, order);
    PlayListDataBase list;
    QList<PlaylistItemInfo *> entries = build({{"a"}, {"b"}, {"c"}, {"e"}});
    // Only a, b and c go in at first; e is kept back as the entry to insert.
    list.AddNodes(entries.mid(0, 3));
    list.InsertNode(index, entries.at(3));
    QCOMPARE(namesOf(*list.GetNodeList()), order);
    list.MoveNode(0, list.GetCount() - 1);
    QCOMPARE(list.GetItemInfo(list.GetCount() - 1), list.GetNodeList()->last());
    // Appending does not test identity.
    list.AddNode(entries.at(0));
    // Four entries plus a, which is in the list already, make five.
    QCOMPARE(list.GetCount(), 5);
    // Clearing only forgets the pointers. The entries are still whole and are released through the
    // list they were built in.
    list.ClearNode();
    QCOMPARE(list.GetCount(), 0);
    zeb::uitest::releaseAll(entries);
}

void TestPlayListDataBase::outOfRange() {
    PlayListDataBase list;
    QList<PlaylistItemInfo *> entries = build({{"a"}, {"b"}});
    list.AddNodes(entries);
    // One below the first index, the count itself as the first index past the end, and one far
    // beyond. Unlike InsertNode(), these calls must do nothing, for a bad source as well as a bad
    // target of a move.
    for (int index : {-1, 2, 100}) {
        QCOMPARE(list.GetItemInfo(index), nullptr);
        list.DeleteNode(index);
        list.DeleteNodeAndContent(index);
        list.MoveNode(index, 0);
        list.MoveNode(0, index);
    }
    QCOMPARE(namesOf(*list.GetNodeList()), QByteArray("a,b"));
    zeb::uitest::releaseAll(&list);
    QCOMPARE(list.GetCount(), 0);
}

// Network, service id and frequency decide whether two entries are the same; transport stream and
// name do not. In "same service" the entry y with service id 99 is passed over and the match is
// found at index 1.
void TestPlayListDataBase::identity_data() {
    QTest::addColumn<QList<EntrySpec>>("list");
    QTest::addColumn<EntrySpec>("probe");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("exists");
    // The order of the fields is name, network, transport stream, service id, frequency.
    const EntrySpec base{"x", 8468, 1, 100, 474000};
    QTest::newRow("empty list") << QList<EntrySpec>{} << base << -1 << false;
    QTest::newRow("same service") << QList<EntrySpec>{{"y", 8468, 1, 99, 474000}, base} << base << 1 << true;
    QTest::newRow("other transport stream counts as same")
        << QList<EntrySpec>{{"y", 8468, 7, 100, 474000}} << base << 0 << true;
    QTest::newRow("other frequency") << QList<EntrySpec>{{"x", 8468, 1, 100, 482000}} << base << -1 << false;
    QTest::newRow("other network") << QList<EntrySpec>{{"x", 8469, 1, 100, 474000}} << base << -1 << false;
    QTest::newRow("other service id") << QList<EntrySpec>{{"x", 8468, 1, 101, 474000}} << base << -1 << false;
}

void TestPlayListDataBase::identity() {
    QFETCH(QList<EntrySpec>, list);
    QFETCH(EntrySpec, probe);
    QFETCH(int, index);
    QFETCH(bool, exists);
    PlayListDataBase model;
    QList<PlaylistItemInfo *> entries = build(list);
    model.AddNodes(entries);
    // A separate object with the probe's values, so a match has to come from the values and not
    // from equal pointers.
    PlaylistItemInfo *entry = makeEntry(probe);
    QCOMPARE(model.GetNodeIndex(entry), index);
    QCOMPARE(model.IsNodeExist(entry), exists);
    // Lives on the stack, so it must only ever be dropped from the model and never released.
    PlaylistItemInfo withoutRecord{nullptr, nullptr};
    QCOMPARE(model.IsNodeExist(&withoutRecord), false);
    // An entry without a service record (a damaged record of a list file) ahead of them changes
    // no answer.
    model.InsertNode(0, &withoutRecord);
    // The extra entry in front shifts a match by one, from 1 to 2 for instance, while "not found"
    // stays -1.
    QCOMPARE(model.GetNodeIndex(entry), index < 0 ? -1 : index + 1);
    QCOMPARE(model.IsNodeExist(entry), exists);
    model.DeleteNode(0);
    // Was never added to the model or to entries, so it needs its own release.
    PlayListDataBase::FreeNode(entry);
    zeb::uitest::releaseAll(entries);
}

void TestPlayListDataBase::defaultOrder_data() {
    QTest::addColumn<QList<EntrySpec>>("source");
    QTest::addColumn<QByteArray>("sorted");
    // The lower-case name still gets its rank, so the comparison ignores case.
    QTest::newRow("ranked first, in table order")
        << QList<EntrySpec>{{"ZDF HD"}, {"das erste hd"}, {"RTL HD"}} << QByteArray("das erste hd,ZDF HD,RTL HD");
    // Local 2 stays ahead of Local 1: names without a rank are not sorted among themselves.
    QTest::newRow("unranked after ranked, in source order")
        << QList<EntrySpec>{{"Local 2"}, {"ZDF HD"}, {"Local 1"}, {"DAS ERSTE HD"}}
        << QByteArray("DAS ERSTE HD,ZDF HD,Local 2,Local 1");
    // Both spellings have the same rank, and the later entry is placed in front of the earlier
    // one.
    QTest::newRow("one channel from two sites comes out reversed")
        << QList<EntrySpec>{{"ZDF HD", 8468, 1, 1, 474000}, {"zdf hd", 8468, 2, 1, 690000}, {"Das Erste HD"}}
        << QByteArray("Das Erste HD,zdf hd,ZDF HD");
    // Neither the leading table byte nor the two-byte umlaut may keep a name from being ranked,
    // and the names come out with their raw bytes. The literal is split after \x05 because the B
    // of "BR" would otherwise be read as another hex digit.
    QTest::newRow("table byte and ISO 6937") << QList<EntrySpec>{{"BR S\xc8ud"}, {"\x05" "BR Nord"}}
                                             << QByteArray("\x05" "BR Nord,BR S\xc8ud");
}

void TestPlayListDataBase::defaultOrder() {
    QFETCH(QList<EntrySpec>, source);
    QFETCH(QByteArray, sorted);
    QCOMPARE(sortedNames(source, 1), sorted);
}

void TestPlayListDataBase::lcnOrder_data() {
    QTest::addColumn<QList<EntrySpec>>("source");
    QTest::addColumn<QByteArray>("sorted");
    // The last value of each spec is the LCN. An entry with LCN 0 goes behind the numbered ones of
    // its network but ahead of the other network, even though that one has LCN 1.
    QTest::newRow("1, 2, 3, LCN 0, other network")
        << QList<EntrySpec>{{"one", 8468, 1, 1, 1, 1}, {"three", 8468, 1, 3, 1, 3}, {"other", 8469, 1, 9, 1, 1},
                            {"two", 8468, 1, 2, 1, 2}, {"none", 8468, 1, 4, 1, 0}}
        << QByteArray("one,two,three,none,other");
    // Both entries have the same network, transport stream and service id on frequencies 1 and 2.
    // For this sort that is one service received twice, whereas identity() treats another
    // frequency as another entry.
    QTest::newRow("twice on one LCN: better quality replaces in place")
        << QList<EntrySpec>{{"a", 8468, 1, 5, 1, 1}, {"b", 8468, 1, 6, 1, 2}, {"a2", 8468, 1, 5, 2, 1, 60, 10}}
        << QByteArray("a2,b");
    QTest::newRow("twice, equal quality: better strength wins")
        << QList<EntrySpec>{{"a", 8468, 1, 5, 1, 1, 50, 10}, {"a2", 8468, 1, 5, 2, 1, 50, 11}} << QByteArray("a2");
    QTest::newRow("twice, all equal: the first stays")
        << QList<EntrySpec>{{"a", 8468, 1, 5, 1, 1, 50, 10}, {"a2", 8468, 1, 5, 2, 1, 50, 10}} << QByteArray("a");
    // Quality is compared first: 40 loses to 50 although its strength of 99 beats 90. Strength
    // only counts when the qualities are equal.
    QTest::newRow("twice, worse quality is dropped")
        << QList<EntrySpec>{{"a", 8468, 1, 5, 1, 1, 50, 90}, {"a2", 8468, 1, 5, 2, 1, 40, 99}} << QByteArray("a");
    // Here the transport streams differ, so a and b are two services and both stay. Each later one
    // goes in front of those already on the LCN: a, then b,a, then c,b,a.
    QTest::newRow("two services on one LCN: the later first")
        << QList<EntrySpec>{{"a", 8468, 1, 5, 1, 1}, {"b", 8468, 2, 5, 1, 1}, {"c", 8468, 1, 6, 1, 1}}
        << QByteArray("c,b,a");
}

void TestPlayListDataBase::lcnOrder() {
    QFETCH(QList<EntrySpec>, source);
    QFETCH(QByteArray, sorted);
    QCOMPARE(sortedNames(source, 0), sorted);
}

void TestPlayListDataBase::otherModesKeepTheOrder() {
    // Any reordering would swap the two ranked names. The trailing "-" shows that the null entry
    // is kept here, unlike in modes 0 and 1.
    QCOMPARE(sortedNames({{"ZDF HD"}, {"Das Erste HD"}}, 2), QByteArray("ZDF HD,Das Erste HD,-"));
}

void TestPlayListDataBase::freeNodeReleasesOwnTextsOnly() {
    // A new entry: logo and name are its own, the programme texts the shared empty text. Under
    // the sanitizers a leak or a free of the shared text fails the run.
    PlaylistItemInfo *fresh = makeEntry({"ZDF HD"});
    PlayListDataBase::FreeNode(fresh);
    QCOMPARE(SharedEmptyText()[0], '\0');

    // Empty texts of its own (as the list-file readers make them) are released too.
    PlaylistItemInfo *read = makeEntry({""});
    // Nothing leaks by overwriting the pointers, as a new entry's programme texts are the shared
    // one. The null end time checks that a missing text is accepted.
    read->pChannelsItem->eventName = zeb::uitest::mallocCopy("");
    read->pChannelsItem->startTimeChr = zeb::uitest::mallocCopy("20:15");
    read->pChannelsItem->endTimeChr = nullptr;
    PlayListDataBase::FreeNode(read);

    // An entry without any records and a null pointer both have to be accepted.
    PlayListDataBase::FreeNode(new PlaylistItemInfo{nullptr, nullptr});
    PlayListDataBase::FreeNode(nullptr);
}

void TestPlayListDataBase::instances() {
    PlayListDataBase::CreatePlayLists();
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    QVERIFY(shown);
    QCOMPARE(PlayListDataBase::GetCurrentPlayList(), shown);
    QVERIFY(PlayListDataBase::GetAllServicePlayList() != shown);
    QVERIFY(PlayListDataBase::GetCustomPlayList() != shown);
    QVERIFY(PlayListDataBase::GetDeletePlayList() != PlayListDataBase::GetCustomPlayList());
    // One entry in two lists: if destroying the models released their entries, it would be freed
    // twice.
    PlaylistItemInfo *entry = makeEntry({"a"});
    PlayListDataBase::GetCustomPlayList()->AddNode(entry);
    shown->AddNode(entry);
    PlayListDataBase::DestroyPlayLists();
    // The models dropped their pointers; the entry is still whole.
    QCOMPARE(QByteArray(entry->pChannelsItem->channelsName), QByteArray("a"));
    PlayListDataBase::FreeNode(entry);
    // Asking for a list after the destruction creates it anew, so the lists have to be destroyed
    // once more at the end.
    QVERIFY(PlayListDataBase::GetCurrentPlayList() != nullptr);
    PlayListDataBase::DestroyPlayLists();
}

ZEB_QTEST_MAIN(TestPlayListDataBase)
#include "tst_playlistdatabase.moc"
