// The named channel lists, their file "Configure/ChannelListName.json" and the current list in the
// settings file.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <csignal>

#include "chnanellistdatabase.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

using zeb::uitest::readFile;
using zeb::uitest::writeFile;

using ListMap = QMap<QString, QString>;

// Exercises the in-memory name-to-folder map, its JSON file and the choice of the current list,
// all through the real singletons and real files. Qt Test runs the slots in the order they are
// declared, and they share one manager, one list database and one data folder, so each test first
// puts the state it needs in place. The file-based tests write the names file and the settings
// behind the manager's back, call reread(), then compare the map and the current list. One slot is
// meant for a child process, and the last one destroys the manager, so no test that uses manager_
// may follow it.
class TestChnanelListDataBase : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void lookups();
    void namesFromFile_data();
    void namesFromFile();
    void currentListWithoutTheNamesFile();
    void listInUse_data();
    void listInUse();
    void writtenInNameOrder();
    void unwritableFileKeepsTheOld();
    void currentListOnDiskAtOnce();
    void childSetsCurrentListAndDies();
    void exitWithNoListWritesEmptyArray();

private:
    QString dataFolder() const {
        return zeb::uitest::homePath() + QStringLiteral("/data/tst_chnanellistdatabase/Brivo Vidlet Player/");
    }
    QString namesFile() const { return dataFolder() + QStringLiteral("Configure/ChannelListName.json"); }
    QString settingsFile() const { return dataFolder() + QStringLiteral("Configure/Config.ini"); }
    // Repeats the loading step inside one process. The tests compare whole maps afterwards, so
    // entries of an earlier data row must be gone when this returns. Fetch GetInstance() again
    // after calling it, as the tests do, rather than keep an older pointer.
    void reread() {
        ChnanelListDataBase::CreateInstance();
        manager_->ReadChannelListName();
    }

    // Borrowed from the singleton, not owned. It dangles once exitWithNoListWritesEmptyArray() has
    // destroyed the instance.
    ZebPlayerManager *manager_ = nullptr;
};

// Qt Test also runs this ahead of a single slot chosen by name, so manager_ is set in the child
// process too.
void TestChnanelListDataBase::initTestCase() {
    manager_ = ZebPlayerManager::GetInstance();
    manager_->Init();
}

void TestChnanelListDataBase::lookups() {
    ChnanelListDataBase *lists = ChnanelListDataBase::GetInstance();
    lists->ClearChannelList();
    QVERIFY(lists->IsEmpty());
    lists->InsertChannelList(QStringLiteral("b"), QStringLiteral("/x/"));
    // "b" went in first with the same path, so the reverse lookup below, which answers "a", shows
    // that the first name in sort order wins and not the first inserted.
    lists->InsertChannelList(QStringLiteral("a"), QStringLiteral("/x/"));
    lists->InsertChannelList(QStringLiteral("c"), QStringLiteral("/c/"));
    // A known name gets its path replaced: four inserts leave three entries, and "c" leads to
    // "/c2/".
    lists->InsertChannelList(QStringLiteral("c"), QStringLiteral("/c2/"));
    QCOMPARE(lists->GetCount(), 3);
    QCOMPARE(lists->GetChannelListPath(QStringLiteral("c")), QStringLiteral("/c2/"));
    QCOMPARE(lists->GetChannelListPath(QStringLiteral("missing")), QString());
    QCOMPARE(lists->GetChannelListName(QStringLiteral("/x/")), QStringLiteral("a"));
    // Paths are matched as exact text, so leaving out the trailing slash is enough to miss.
    QCOMPARE(lists->GetChannelListName(QStringLiteral("/x")), QString());
    QVERIFY(lists->IsChannelListExist(QStringLiteral("b")));
    QCOMPARE(lists->RemoveChannelList(QStringLiteral("b")), 1);
    // The result is the number of entries removed, so a second removal of the same name gives 0
    // and is no error.
    QCOMPARE(lists->RemoveChannelList(QStringLiteral("b")), 0);
    QCOMPARE(lists->GetChannelListMap(), (ListMap{{"a", "/x/"}, {"c", "/c2/"}}));
    lists->ClearChannelList();
}

void TestChnanelListDataBase::namesFromFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<ListMap>("lists");
    QTest::newRow("later object wins") << QByteArray(R"([{"Home": "/a/"}, {"Home": "/b/"}])") << ListMap{{"Home", "/b/"}};
    QTest::newRow("two members, two lists") << QByteArray(R"([{"Home": "/a/", "Work": "/w/"}])")
                                            << ListMap{{"Home", "/a/"}, {"Work", "/w/"}};
    // The name survives even though its value is no string; only the folder comes out empty.
    QTest::newRow("number gives an empty folder") << QByteArray(R"([{"Home": 5}])") << ListMap{{"Home", ""}};
    QTest::newRow("element not an object") << QByteArray(R"([3, {"Home": "/a/"}])") << ListMap{{"Home", "/a/"}};
    // This is valid JSON of the wrong shape: it yields no lists, yet counts as parsed whole, so no
    // ".bad" copy is expected.
    QTest::newRow("object at the top") << QByteArray(R"({"Home": "/a/"})") << ListMap{};
    QTest::newRow("not JSON") << QByteArray("[{\"Home\": ") << ListMap{};
    // Objects complete before the break are kept: "Home" is read, while "Work", cut inside its
    // string, is dropped.
    QTest::newRow("cut after a list") << QByteArray(R"([{"Home": "/a/"}, {"Work": "/w)") << ListMap{{"Home", "/a/"}};
    QTest::newRow("garbage after a list") << QByteArray("[{\"Home\": \"/a/\"},\n\x01\xff{x") << ListMap{{"Home", "/a/"}};
}

void TestChnanelListDataBase::namesFromFile() {
    QFETCH(QByteArray, file);
    QFETCH(ListMap, lists);
    manager_->SetCurrentChannelList(QStringLiteral("/lists/Home/"));
    // A copy left by the previous data row would make the check for a file that parses whole fail.
    QFile::remove(namesFile() + QStringLiteral(".bad"));
    QVERIFY(writeFile(namesFile(), file));
    // Empties the list the manager holds, so the path compared below can only come from the
    // settings. SetCurrentChannelList() stores to the settings as well, so the direct setValue()
    // has to come after it.
    manager_->SetCurrentChannelList(QString());
    Settings::Get()->beginGroup(QStringLiteral("CurrentChannelListConfig"));
    Settings::Get()->setValue(QStringLiteral("CurrentChannelList"), QStringLiteral("/lists/Home/"));
    Settings::Get()->endGroup();
    reread();
    QCOMPARE(ChnanelListDataBase::GetInstance()->GetChannelListMap(), lists);
    // A file that opens, parsed or not, lets the current list be read from the settings.
    QCOMPARE(manager_->GetCurrentChannelList(), QStringLiteral("/lists/Home/"));
    // A file that does not parse whole is kept as it was.
    const bool whole = !QJsonDocument::fromJson(file).isNull();
    QCOMPARE(QFile::exists(namesFile() + QStringLiteral(".bad")), !whole);
    // Compared byte for byte, which includes the 0x01 and 0xFF bytes of the garbage row.
    if (!whole) QCOMPARE(readFile(namesFile() + QStringLiteral(".bad")), file);
}

// A lost names file does not take the list in use with it.
void TestChnanelListDataBase::currentListWithoutTheNamesFile() {
    manager_->SetCurrentChannelList(QStringLiteral("/lists/Other/"));
    QFile::remove(namesFile());
    // As in namesFromFile(), the manager's own value is cleared before the settings are filled, so
    // a match proves the path was read back.
    manager_->SetCurrentChannelList(QString());
    Settings::Get()->beginGroup(QStringLiteral("CurrentChannelListConfig"));
    Settings::Get()->setValue(QStringLiteral("CurrentChannelList"), QStringLiteral("/lists/Other/"));
    Settings::Get()->endGroup();
    reread();
    QVERIFY(ChnanelListDataBase::GetInstance()->IsEmpty());
    QCOMPARE(manager_->GetCurrentChannelList(), QStringLiteral("/lists/Other/"));
}

void TestChnanelListDataBase::listInUse_data() {
    QTest::addColumn<QString>("stored");      // the settings' text; "<moved>" an absolute folder elsewhere
    QTest::addColumn<QStringList>("folders");  // below "ChannelList", oldest first; "-" a folder without a list
    QTest::addColumn<QString>("inUse");        // the folder taken, below "ChannelList"; empty: none
    QTest::newRow("named and there") << "B" << QStringList{"A", "B"} << "B";
    // "A" is the older of the two lists, so this row shows that a matching folder name beats the
    // later write time.
    QTest::newRow("home moved") << "<moved>" << QStringList{"A", "B"} << "A";
    QTest::newRow("settings lost, one list") << "" << QStringList{"A"} << "A";
    // "B" is written with a time ten seconds after "A" and is therefore the one taken.
    QTest::newRow("settings lost, two lists") << "" << QStringList{"A", "B"} << "B";
    QTest::newRow("named folder gone, one list") << "C" << QStringList{"A"} << "A";
    // A folder counts as a list only when it holds a channellist.txt.
    QTest::newRow("settings lost, a folder without a list") << "" << QStringList{"-"} << "";
    QTest::newRow("settings lost, no list") << "" << QStringList{} << "";
}

// The list in use is found whatever the settings still say, and keeps a name: the folder the
// settings name, the same folder below today's "ChannelList" after the home moved, the only list
// folder or the one written last when the settings name none that is there.
void TestChnanelListDataBase::listInUse() {
    QFETCH(QString, stored);
    QFETCH(QStringList, folders);
    QFETCH(QString, inUse);
    const QString base = manager_->GetChannelListPath();
    // Rows that expect no list return before the cleanup at the end, so leftovers have to be
    // removed here as well.
    QDir(base).removeRecursively();
    // Times are set explicitly, 100 seconds back for the first list and 90 for the second, so the
    // order does not hang on how fast the files are written or how finely the file system keeps
    // time.
    QDateTime written = QDateTime::currentDateTime().addSecs(-100);
    for (const QString &folder : folders) {
        if (folder == QLatin1String("-")) {
            QVERIFY(QDir().mkpath(base + QStringLiteral("Empty")));
            continue;
        }
        const QString list = base + folder + QStringLiteral("/channellist.txt");
        QVERIFY(writeFile(list, "x"));
        QFile file(list);
        // setFileTime() works only on an open file, and ReadWrite opens it without truncating.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
        written = written.addSecs(10);
    }
    QString text = stored.isEmpty() ? QString() : base + stored + QLatin1Char('/');
    // Only the last folder name, "A", agrees with something below today's base.
    if (stored == QLatin1String("<moved>")) text = QStringLiteral("/home/olduser/.local/share/x/ChannelList/A/");
    // The names file knows the list by its old folder.
    QVERIFY(writeFile(namesFile(), "[{\"Wohnzimmer\": \"" + text.toUtf8() + "\"}]"));
    Settings::Get()->remove(QStringLiteral("CurrentChannelListConfig"));
    if (!text.isEmpty()) Settings::Get()->setValue(QStringLiteral("CurrentChannelListConfig/CurrentChannelList"), text);
    reread();
    const QString expected = inUse.isEmpty() ? QString() : base + inUse + QLatin1Char('/');
    // With no list found, the manager keeps whatever text was stored; in both such rows that is
    // empty.
    QCOMPARE(manager_->GetCurrentChannelList(), inUse.isEmpty() ? text : expected);
    if (inUse.isEmpty()) return;
    // Written back at once, and named: under the name that held it, else the unnamed list's.
    QSettings onDisk(settingsFile(), QSettings::IniFormat);
    QCOMPARE(onDisk.value(QStringLiteral("CurrentChannelListConfig/CurrentChannelList")).toString(), expected);
    ChnanelListDataBase *lists = ChnanelListDataBase::GetInstance();
    const QString name = lists->GetChannelListName(expected);
    // The name moves along only if the folder found is the one the names file meant. With "C"
    // stored and "A" found, "Wohnzimmer" belongs to "C", so "A" gets the unnamed list's name.
    const bool sameFolder = stored == QLatin1String("<moved>") || stored == inUse;
    QCOMPARE(name, sameFolder ? QStringLiteral("Wohnzimmer") : QString::fromLatin1(ChnanelListDataBase::kUnnamedListName));
    QDir(base).removeRecursively();
}

void TestChnanelListDataBase::writtenInNameOrder() {
    ChnanelListDataBase *lists = ChnanelListDataBase::GetInstance();
    lists->ClearChannelList();
    lists->InsertChannelList(QStringLiteral("b"), QStringLiteral("/b/"));
    // Upper and lower case are distinct names, ordered by character code: "A" (0x41), "a" (0x61),
    // "b" (0x62), whatever the order of insertion.
    lists->InsertChannelList(QStringLiteral("A"), QStringLiteral("/A/"));
    lists->InsertChannelList(QStringLiteral("a"), QStringLiteral("/a/"));
    manager_->SaveChannelListName();
    const QJsonArray array = QJsonDocument::fromJson(readFile(namesFile())).array();
    QStringList names;
    for (const QJsonValue &element : array) {
        // Each list is an object of its own with a single member, which also guarantees that
        // first() below has a key to return.
        QCOMPARE(element.toObject().size(), 1);
        names << element.toObject().keys().first();
    }
    QCOMPARE(names, (QStringList{"A", "a", "b"}));
    // The file is written indented, with each element on a line of its own.
    QVERIFY(readFile(namesFile()).contains("\n    {"));
    reread();
    QCOMPARE(ChnanelListDataBase::GetInstance()->GetChannelListMap(), (ListMap{{"A", "/A/"}, {"a", "/a/"}, {"b", "/b/"}}));
}

void TestChnanelListDataBase::unwritableFileKeepsTheOld() {
    // A folder in the file's place: the save cannot open it and changes nothing.
    QFile::remove(namesFile());
    QVERIFY(QDir().mkpath(namesFile()));
    // Must precede the save. Qt Test fails the test if the announced message never arrives, so
    // this also checks that the failure is reported.
    QTest::ignoreMessage(QtDebugMsg, "open json file fail!");
    manager_->SaveChannelListName();
    QVERIFY(QFileInfo(namesFile()).isDir());
    // Frees the path again, since the last test needs a real file there.
    QVERIFY(QDir(namesFile()).removeRecursively());
}

// Proves that the current list reaches the disk as part of setting it: the child is killed
// straight afterwards, so no destructor or exit handler can do the writing for it.
void TestChnanelListDataBase::currentListOnDiskAtOnce() {
    Settings::Sync();
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childSetsCurrentListAndDies")), -2);
    // Read as text: this process's own settings object still holds the file as it was.
    QVERIFY(readFile(settingsFile()).contains("CurrentChannelList=/lists/Killed/\n"));
}

void TestChnanelListDataBase::childSetsCurrentListAndDies() {
    // The slot is also part of the normal run, where going on would kill the whole test program.
    if (!zeb::uitest::isChild()) QSKIP("runs in the child of currentListOnDiskAtOnce");
    manager_->SetCurrentChannelList(QStringLiteral("/lists/Killed/"));
    // SIGKILL cannot be caught, so nothing after the setter gets a chance to flush.
    std::raise(SIGKILL);
}

void TestChnanelListDataBase::exitWithNoListWritesEmptyArray() {
    ChnanelListDataBase::GetInstance()->ClearChannelList();
    // Destroying the manager is what saves the names; the database is emptied just before, so the
    // save has nothing to list.
    ZebPlayerManager::DestroyInstance();
    const QJsonDocument document = QJsonDocument::fromJson(readFile(namesFile()));
    // Needed besides the emptiness check: a missing or unreadable file gives a null document,
    // whose array() is empty too.
    QVERIFY(document.isArray());
    QVERIFY(document.array().isEmpty());
    Settings::Close();
}

ZEB_QTEST_MAIN(TestChnanelListDataBase)
#include "tst_chnanellistdatabase.moc"
