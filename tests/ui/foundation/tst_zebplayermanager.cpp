// The application manager: its folders and the middleware's data folders, the bundle version, the
// update address, the skin, fonts and on-screen languages, the channel tables and the preference
// lists. The test program lives in a bundle-shaped tree of its own, which it fills as each case
// needs.

#include <QDir>
#include <QFontDatabase>
#include <QTranslator>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

#include "channeltables.h"
#include "ks_trace.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

using zeb::uitest::readFile;
using zeb::uitest::writeFile;

namespace {

// The tree the test program runs in, which the cases may change; cleanPath() folds
// "Contents/MacOS/.." into "Contents".
QString contentsFolder() { return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/..")); }
// The bundle the build made. The tests copy and read from it but do not change it.
QString builtContents() { return QStringLiteral(ZEB_BUNDLE_DIR "/Contents"); }

// Copies the files of one folder, without its subfolders. The target is removed first because
// QFile::copy() does not overwrite. A failing QVERIFY returns from this helper, not from the test
// that called it.
void copyFolder(const QString &from, const QString &to) {
    QDir().mkpath(to);
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::Files)) {
        QFile::remove(to + QLatin1Char('/') + entry.fileName());
        QVERIFY(QFile::copy(entry.filePath(), to + QLatin1Char('/') + entry.fileName()));
    }
}

// Sets the file's modification time that many seconds back.
bool ageFile(const QString &path, int seconds) {
    // Qt sets a file time only on an open file. ReadWrite also creates a file that is missing, so
    // callers write theirs first.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime);
}

// The root name can be changed to try a list with another root element or another case.
QByteArray plist(const QByteArray &dict, const QByteArray &root = "plist") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + " version=\"1.0\">\n" + dict + "\n</" + root + ">\n";
}

}  // namespace

// All cases share one manager, set up once in initTestCase(), and QtTest runs the slots in the
// order declared here. That order matters: foldersAfterInit() needs the ChannelList folder not to
// exist yet, fonts() needs a tree without fonts, and preferenceDefaults() has to come before the
// cases that write preferences.
class TestZebPlayerManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void foldersAfterInit();
    void bundleVersion_data();
    void bundleVersion();
    void updateAddress_data();
    void updateAddress();
    void styleSheets_data();
    void styleSheets();
    void shippedSkin();
    void osdLanguage_data();
    void osdLanguage();
    void osdLanguageOutOfRange();
    void osdLanguageWithoutTranslation();
    void fonts();
    void channelTables_data();
    void channelTables();
    void channelTableRows();
    void preferenceDefaults();
    void preferencesStayOnDisk();
    void damagedPreferenceLine();
    void deviceCountersKeptApart_data();
    void deviceCountersKeptApart();
    void leftoverSavesRemoved();
    void userFilesBesideListsStay_data();
    void userFilesBesideListsStay();

private:
    QString dataFolder() const;
    QString settingsFile() const { return dataFolder() + QStringLiteral("Configure/Config.ini"); }
    // The two preference lists lie in the test home's config folder, apart from Config.ini, which
    // is in the data folder.
    QString preferenceFile(const char *name) const {
        return zeb::uitest::homePath() + QStringLiteral("/config/") + QLatin1String(name);
    }

    // The single instance, not owned through this pointer; cleanupTestCase() ends it with
    // DestroyInstance().
    ZebPlayerManager *manager_ = nullptr;
};

void TestZebPlayerManager::initTestCase() {
    const QString contents = contentsFolder();
    // The tree survives from one run to the next, so folders filled by an earlier run are removed;
    // otherwise the cases for missing fonts and sheets would find them.
    for (const char *leftover : {"Resources", "Language", "Fonts"}) QDir(contents + '/' + leftover).removeRecursively();
    QFile::remove(contents + QStringLiteral("/Info.plist"));
    QVERIFY(QFile::copy(builtContents() + QStringLiteral("/Info.plist"), contents + QStringLiteral("/Info.plist")));
    // Language files are needed from the start. Fonts and skin sheets are left out here and added
    // by the cases that use them.
    copyFolder(builtContents() + QStringLiteral("/Language"), contents + QStringLiteral("/Language"));
    // The application-data location ends with a separator here: the data folder must not get two.
    QCoreApplication::setApplicationName(QStringLiteral("tst_zebplayermanager/"));
    // Created after the application name is set, since the data folder is derived from that name.
    manager_ = ZebPlayerManager::GetInstance();
    QCOMPARE(ZebPlayerManager::GetInstance(), manager_);
    manager_->Init();
}

void TestZebPlayerManager::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    // A second call, with no instance left, must do nothing.
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

// What saves killed in a former run left beside the list files goes at start; the files themselves,
// their ".bad" copies, and the middleware's temporaries of a process still running stay. Qt names
// its temporaries with six random letters and writes them after the file they were to replace.
void TestZebPlayerManager::leftoverSavesRemoved() {
    // A child that ends at once gives a process number that belongs to no running process after
    // waitpid() has collected it.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    QVERIFY(child > 0);
    QCOMPARE(waitpid(child, nullptr, 0), child);
    const QString gone = QString::number(child);
    const QString own = QString::number(QCoreApplication::applicationPid());
    const QString list = dataFolder() + QStringLiteral("ChannelList/2026_01_02_03_04_05_006/");
    // Two forms of leftovers: a list file's name with six letters added, and ".tmp.", the writer's
    // process number and a count. With a child numbered 4711 the second reads
    // "configfile.txt.tmp.4711.0".
    const QStringList removed = {QStringLiteral("Configure/ChannelListName.json.kPDGkL"),
                                 QStringLiteral("configfile.txt.tmp.%1.0").arg(gone),
                                 QStringLiteral("ccamsg.bin.EWtsgR"),
                                 QStringLiteral("ChannelList/2026_01_02_03_04_05_006/CustomPlayList.json.XOPpTQ"),
                                 QStringLiteral("ChannelList/2026_01_02_03_04_05_006/CustomPlayList.data.czuEMj"),
                                 QStringLiteral("ChannelList/2026_01_02_03_04_05_006/DeletePlayList.json.eZHtpY"),
                                 QStringLiteral("ChannelList/2026_01_02_03_04_05_006/channellist.txt.tmp.%1.7").arg(gone)};
    // The temporary with this program's own number stays, since its writer still runs; ".bad" and
    // ".a1" do not have the form of six letters.
    const QStringList kept = {QStringLiteral("Configure/ChannelListName.json"),
                              QStringLiteral("Configure/ChannelListName.json.bad"),
                              QStringLiteral("configfile.txt.tmp.%1.0").arg(own),
                              QStringLiteral("ChannelList/2026_01_02_03_04_05_006/CustomPlayList.json"),
                              QStringLiteral("ChannelList/2026_01_02_03_04_05_006/CustomPlayList.json.bad"),
                              QStringLiteral("ChannelList/2026_01_02_03_04_05_006/CustomPlayList.json.a1"),
                              QStringLiteral("ChannelList/2026_01_02_03_04_05_006/channellist.txt")};
    // The remaining files that the temporaries above were to replace. They must exist for the
    // comparison of ages and must survive themselves.
    const QStringList targets = {QStringLiteral("ccamsg.bin"), QStringLiteral("ChannelList/2026_01_02_03_04_05_006/CustomPlayList.data"),
                                 QStringLiteral("ChannelList/2026_01_02_03_04_05_006/DeletePlayList.json")};
    for (const QString &file : kept + targets) QVERIFY(writeFile(dataFolder() + file, "x"));
    // The list files are set 60 s back and the leftovers written afterwards, so the leftovers are
    // the newer ones. A temporary older than its list file would be taken for a user's copy and
    // stay.
    for (const QString &file : kept + targets) QVERIFY(ageFile(dataFolder() + file, 60));
    for (const QString &file : removed) QVERIFY(writeFile(dataFolder() + file, "x"));
    manager_->RemoveLeftoverListSaves();
    for (const QString &file : removed) QVERIFY2(!QFile::exists(dataFolder() + file), qPrintable(file));
    for (const QString &file : kept + targets) QVERIFY2(QFile::exists(dataFolder() + file), qPrintable(file));
    for (const QString &file : kept + targets) QFile::remove(dataFolder() + file);
    QDir(list).removeRecursively();
}

// A user's own copy beside a list file stays: only what has the form of Qt's temporaries (six
// random letters, no word) and is not older than the file it was to replace goes.
void TestZebPlayerManager::userFilesBesideListsStay_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("fileThere");
    // The copy is then 120 s old against 60 s for the list file; otherwise it is new.
    QTest::addColumn<bool>("copyOlder");
    QTest::addColumn<bool>("removed");
    QTest::newRow("Qt's temporary") << QStringLiteral("pjTxUb") << true << false << true;
    QTest::newRow("Qt's temporary, capitals first") << QStringLiteral("CHtkma") << true << false << true;
    // With no list file there is nothing to compare ages with, so the form of the name decides
    // alone.
    QTest::newRow("Qt's temporary of a first save") << QStringLiteral("kPDGkL") << false << false << true;
    QTest::newRow("a word") << QStringLiteral("backup") << true << false << false;
    QTest::newRow("another word") << QStringLiteral("before") << true << false << false;
    QTest::newRow("a word in capitals") << QStringLiteral("BACKUP") << true << false << false;
    // A capital at the start only still reads as a word, while "CHtkma" above, with two capitals
    // first, does not.
    QTest::newRow("a capitalised word") << QStringLiteral("Backup") << true << false << false;
    QTest::newRow("a word beside no file") << QStringLiteral("backup") << false << false << false;
    QTest::newRow("letters and digits") << QStringLiteral("a1B2c3") << true << false << false;
    // The inner capital gives the name Qt's form, so it is the age, 120 s against 60 s, that saves
    // the file.
    QTest::newRow("Qt's form, older than the list file") << QStringLiteral("BackUp") << true << true << false;
}

void TestZebPlayerManager::userFilesBesideListsStay() {
    QFETCH(QString, suffix);
    QFETCH(bool, fileThere);
    QFETCH(bool, copyOlder);
    QFETCH(bool, removed);
    const QString list = dataFolder() + QStringLiteral("ChannelList/2026_01_02_03_04_05_007/");
    const QString file = list + QStringLiteral("CustomPlayList.json");
    const QString copy = file + QLatin1Char('.') + suffix;
    QVERIFY(writeFile(copy, "[]"));
    QVERIFY(ageFile(copy, copyOlder ? 120 : 0));
    if (fileThere) {
        QVERIFY(writeFile(file, "[]"));
        QVERIFY(ageFile(file, 60));
    }
    manager_->RemoveLeftoverListSaves();
    QCOMPARE(!QFile::exists(copy), removed);
    // The list file itself is neither removed nor created by the clean-up.
    QCOMPARE(QFile::exists(file), fileThere);
    // The whole folder goes, because a later row may need the list file to be absent.
    QDir(list).removeRecursively();
}

QString TestZebPlayerManager::dataFolder() const {
    // One separator after the application name, although initTestCase() sets that name with a
    // trailing slash.
    return zeb::uitest::homePath() + QStringLiteral("/data/tst_zebplayermanager/Brivo Vidlet Player/");
}

void TestZebPlayerManager::foldersAfterInit() {
    QCOMPARE(manager_->GetDataPath(), dataFolder());
    QVERIFY(QDir(dataFolder() + QStringLiteral("SqliteDateBase")).exists());
    QVERIFY(QDir(dataFolder() + QStringLiteral("Configure")).exists());
    // GetChannelListPath() creates the folder when it is called, so its absence has to be checked
    // before the call.
    QVERIFY(!QDir(dataFolder() + QStringLiteral("ChannelList")).exists());
    QCOMPARE(manager_->GetChannelListPath(), dataFolder() + QStringLiteral("ChannelList/"));
    QVERIFY(QDir(dataFolder() + QStringLiteral("ChannelList")).exists());

    // The text behind the first pointer is read again after a second call, so that call must not
    // make it invalid.
    const char *utf8 = manager_->GetDataPathUtf8();
    QCOMPARE(manager_->GetDataPathUtf8(), utf8);
    QCOMPARE(QString::fromUtf8(utf8), dataFolder());

    // The trace line must be in the file at once, with no closing or flushing by the caller.
    KS_Printf("manager test trace line\n");
    QVERIFY(readFile(dataFolder() + QStringLiteral("trace.log")).contains("manager test trace line"));

    QVERIFY(Settings::Get());
    QCOMPARE(Settings::Get()->fileName(), settingsFile());

    const QString app = manager_->GetAppPath();
    // The path keeps its "MacOS/../" part, and the folders below are formed by adding to it as it
    // stands. styleSheets_data() expects the same form.
    QVERIFY(app.endsWith(QStringLiteral("/Contents/MacOS/../")));
    QCOMPARE(manager_->GetSkinPath(), app + QStringLiteral("Resources/skin/"));
    QCOMPARE(manager_->GetLanguagePath(), app + QStringLiteral("Language/"));
    QCOMPARE(manager_->GetHtmlPath(), app + QStringLiteral("Resources/html-de/"));
    QCOMPARE(manager_->GetResourcesPath(), app + QStringLiteral("Resources/"));
    QCOMPARE(manager_->GetAppVersion(), QStringLiteral(ZEB_PROJECT_VERSION));
    QVERIFY(manager_->GetSystemManufacturer().isEmpty());
    QVERIFY(manager_->GetSystemModel().isEmpty());
}

void TestZebPlayerManager::bundleVersion_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("version");
    QTest::newRow("version") << plist("<dict><key>CFBundleName</key><string>x</string>"
                                      "<key>CFBundleVersion</key><string>2.3.4</string></dict>")
                             << "2.3.4";
    // The root element, the key tag and the key's text are matched without regard to case.
    QTest::newRow("tag and key in other case") << plist("<dict><KEY>cfbundleversion</KEY><string>5</string></dict>", "PList")
                                               << "5";
    // The version is the element after the key. Here none follows, and the string before the key
    // must not be taken instead.
    QTest::newRow("key is the last child") << plist("<dict><string>1</string><key>CFBundleVersion</key></dict>")
                                           << QString();
    // Unlike the root and the key, the "dict" tag has to be in small letters.
    QTest::newRow("dict in other case") << plist("<DICT><key>CFBundleVersion</key><string>1</string></DICT>")
                                        << QString();
    QTest::newRow("no such key") << plist("<dict><key>CFBundleName</key><string>1</string></dict>") << QString();
    QTest::newRow("root is not plist") << plist("<dict><key>CFBundleVersion</key><string>1</string></dict>", "list")
                                       << QString();
    QTest::newRow("malformed") << QByteArray("<plist><dict><key>CFBundleVersion</key>") << QString();
    // An empty array means that no Info.plist is written at all.
    QTest::newRow("no file") << QByteArray() << QString();
}

void TestZebPlayerManager::bundleVersion() {
    QFETCH(QByteArray, file);
    QFETCH(QString, version);
    // A bundle folder of its own for each row, deleted when the row ends, so no list is left for
    // the next one.
    QTemporaryDir bundle;
    if (!file.isEmpty()) QVERIFY(writeFile(bundle.path() + QStringLiteral("/Contents/Info.plist"), file));
    QCOMPARE(manager_->ReadBundleVersion(bundle.path()), version);
    QCOMPARE(manager_->ReadBundleVersion(QStringLiteral(ZEB_BUNDLE_DIR)), QStringLiteral(ZEB_PROJECT_VERSION));
}

void TestZebPlayerManager::updateAddress_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("address");
    QTest::newRow("built in") << QString() << QStringLiteral(ZEB_UPDATE_XML_URL);
    // The prefix "env:" is a mark for the test: the rest goes into the environment variable and
    // not to SetTestServer().
    QTest::newRow("environment") << QStringLiteral("env:http://127.0.0.1:9/")
                                 << QStringLiteral("http://127.0.0.1:9/updateTVPlayer.xml");
    QTest::newRow("base") << "http://127.0.0.1:8080/tv" << "http://127.0.0.1:8080/tv/updateTVPlayer.xml";
    QTest::newRow("base with slash") << "http://127.0.0.1:8080/tv/" << "http://127.0.0.1:8080/tv/updateTVPlayer.xml";
    QTest::newRow("no scheme") << "127.0.0.1:8080/tv" << "http://127.0.0.1:8080/tv/updateTVPlayer.xml";
}

void TestZebPlayerManager::updateAddress() {
    QFETCH(QString, server);
    QFETCH(QString, address);
    // The test environment names a loopback server; the built-in address shows without it.
    const QByteArray environment = qgetenv("ZEB_UPDATE_SERVER");
    qunsetenv("ZEB_UPDATE_SERVER");
    if (server.startsWith(QLatin1String("env:"))) {
        qputenv("ZEB_UPDATE_SERVER", server.mid(4).toUtf8());
        server.clear();
    }
    manager_->SetTestServer(server);
    QCOMPARE(manager_->GetUpdateXmlUrl(), address);
    // The test server and the variable hold for the whole process, so both are put back for the
    // cases that follow.
    manager_->SetTestServer(QString());
    if (!environment.isNull()) qputenv("ZEB_UPDATE_SERVER", environment);
    QVERIFY(manager_->GetWebSiteUrl().startsWith(QStringLiteral("https://")));
}

void TestZebPlayerManager::styleSheets_data() {
    QTest::addColumn<QByteArray>("color");
    QTest::addColumn<QByteArray>("font");
    QTest::addColumn<QByteArray>("icon");
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QString>("joined");
    // The text that takes the place of %1. It is put into the color and icon sheets, while the
    // font and layout sheets keep their %1 as written.
    const QString c = QDir::fromNativeSeparators(contentsFolder() + QStringLiteral("/MacOS/../"));
    QTest::newRow("all four") << QByteArray("C{%1a}%1") << QByteArray("F{%1}") << QByteArray("I{%1}")
                              << QByteArray("L{%1}") << "C{" + c + "a}" + c + "F{%1}I{" + c + "}L{%1}";
    // The lengths are given so that the arrays hold the bytes after the NUL. The loaded sheet must
    // end at the NUL: "C1" of five bytes, "I" of three.
    QTest::newRow("NUL cuts a sheet") << QByteArray("C1\0C2", 5) << QByteArray("F") << QByteArray("I\0x", 3)
                                      << QByteArray("L") << "C1FIL";
    QTest::newRow("UTF-8") << QByteArray("/* \xc3\xa4 */") << QByteArray() << QByteArray() << QByteArray()
                           << QString::fromUtf16(u"/* \u00E4 */");
    QTest::newRow("missing sheets") << QByteArray("C") << QByteArray("F") << QByteArray() << QByteArray() << "CF";
}

void TestZebPlayerManager::styleSheets() {
    QFETCH(QByteArray, color);
    QFETCH(QByteArray, font);
    QFETCH(QByteArray, icon);
    QFETCH(QByteArray, layout);
    QFETCH(QString, joined);
    const QString skin = contentsFolder() + QStringLiteral("/Resources/skin/");
    // Sheets of the row before are removed, or a row with missing files would load them.
    QDir(skin).removeRecursively();
    const std::pair<const char *, QByteArray> sheets[] = {
        {"iconStyle.qss", icon}, {"colorStyle.qss", color}, {"fontStyle.qss", font}, {"layoutStyle.qss", layout}};
    for (const auto &[name, text] : sheets) {
        // An empty row stands for a missing file.
        if (text.isEmpty()) {
            // The missing file has to be reported: QtTest fails the row if this message does not
            // come.
            QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("can't open %1 !").arg(QLatin1String(name))));
        } else {
            QVERIFY(writeFile(skin + QLatin1String(name), text));
        }
    }
    manager_->InitLizeSkin();
    // Joined in the order color, font, icon, layout, so one comparison covers all four; a sheet
    // that is missing must add nothing, not the text loaded in the row before.
    QCOMPARE(manager_->GetColorStyle() + manager_->GetFontStyle() + manager_->GetIconStyle() +
                 manager_->GetLayoutStyle(),
             joined);
}

void TestZebPlayerManager::shippedSkin() {
    const QString skin = builtContents() + QStringLiteral("/Resources/skin/");
    for (const char *name : {"colorStyle.qss", "fontStyle.qss", "iconStyle.qss", "layoutStyle.qss"}) {
        QVERIFY2(!readFile(skin + QLatin1String(name)).isEmpty(), name);
    }
    QVERIFY(!QImage(skin + QStringLiteral("ChannelLogo/DefaultLogo.png")).isNull());
    // Every picture a sheet names exists in the bundle.
    for (const char *name : {"colorStyle.qss", "iconStyle.qss"}) {
        // Puts the built bundle's folder in place of %1, as the manager does with its own, so that
        // the picture paths can be looked up on disk.
        const QString sheet = QString::fromUtf8(readFile(skin + QLatin1String(name))).arg(builtContents() + '/');
        // Captures what stands between "url(" and the next closing bracket.
        const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
        for (auto it = url.globalMatch(sheet); it.hasNext();) {
            const QString path = it.next().captured(1);
            // Catches a path that does not lead into the skin folder, even if a file happens to be
            // there.
            QVERIFY2(path.contains(QStringLiteral("/Resources/skin")), qPrintable(path));
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        }
    }
    QVERIFY(!readFile(skin + QStringLiteral("fontStyle.qss")).contains("Segoe"));
}

void TestZebPlayerManager::osdLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("translation");
    QTest::newRow("German") << 0 << "zebplayer_de.qm";
    QTest::newRow("English") << 1 << "zebplayer_en.qm";
    QTest::newRow("Czech") << 2 << "zebplayer_cs.qm";
    QTest::newRow("Slovak") << 3 << "zebplayer_sk.qm";
    // The rows run on one manager, each from the language the last one set, so this goes back to a
    // translation that was loaded before.
    QTest::newRow("Czech again") << 2 << "zebplayer_cs.qm";
}

void TestZebPlayerManager::osdLanguage() {
    QFETCH(int, language);
    QFETCH(QString, translation);
    manager_->SetOSDLanguage(language);
    QCOMPARE(manager_->GetOSDLanguage(), language);
    QVERIFY(manager_->m_translator->filePath().endsWith(QStringLiteral("/Language/") + translation));
    // On disk at once, read by a second settings object.
    QSettings disk(settingsFile(), QSettings::IniFormat);
    disk.beginGroup(QStringLiteral("OSDLanguageSetting"));
    const char *keys[] = {"OSDDeutschChecked", "OSDEnglishChecked", "OSDCzechChecked", "OSDSlovakiaChecked"};
    // The keys stand in the order of the language numbers, and exactly one may be true: language 2
    // gives false, false, true, false.
    for (int i = 0; i < 4; ++i) QCOMPARE(disk.value(QLatin1String(keys[i])).toBool(), i == language);
}

void TestZebPlayerManager::osdLanguageOutOfRange() {
    manager_->SetOSDLanguage(1);
    const QByteArray before = readFile(settingsFile());
    const QString loaded = manager_->m_translator->filePath();
    // The nearest numbers outside the range 0 to 3, one on each side. The language, the loaded
    // translation and the bytes of the settings file must all stay as they were.
    for (int language : {4, -1}) {
        manager_->SetOSDLanguage(language);
        QCOMPARE(manager_->GetOSDLanguage(), 1);
        QCOMPARE(manager_->m_translator->filePath(), loaded);
        QCOMPARE(readFile(settingsFile()), before);
    }
}

// A language whose translation file is missing falls back to the texts as written; the views must be
// told, or they keep the texts of the language before.
void TestZebPlayerManager::osdLanguageWithoutTranslation() {
    // A filter on the application object sees the events of other objects too, so only those sent
    // to the application itself are counted. Returning false lets each event go on to its
    // receiver.
    struct LanguageChanges : QObject {
        int count = 0;
        bool eventFilter(QObject *watched, QEvent *event) override {
            if (watched == qApp && event->type() == QEvent::LanguageChange) ++count;
            return false;
        }
    } changes;
    const QString czech = contentsFolder() + QStringLiteral("/Language/zebplayer_cs.qm");
    const QString away = czech + QStringLiteral(".away");
    // A translation has to be loaded first, so that there are texts to fall back from.
    manager_->SetOSDLanguage(0);
    QVERIFY(!manager_->m_translator->isEmpty());
    QVERIFY(QFile::rename(czech, away));
    qApp->installEventFilter(&changes);
    manager_->SetOSDLanguage(2);
    qApp->removeEventFilter(&changes);
    // Put back before the checks, as a failing check returns and would leave the tree without the
    // Czech file for later cases.
    QVERIFY(QFile::rename(away, czech));
    QVERIFY(manager_->m_translator->isEmpty());
    // The choice holds although its file is missing, and the change is announced exactly once.
    QCOMPARE(manager_->GetOSDLanguage(), 2);
    QCOMPARE(changes.count, 1);
}

void TestZebPlayerManager::fonts() {
    // Qt numbers application fonts from 0 and gives an empty list for a number not in use, so this
    // collects the families of the first sixteen.
    auto registered = [] {
        QStringList families;
        for (int id = 0; id < 16; ++id) families += QFontDatabase::applicationFontFamilies(id);
        return families;
    };
    // There is no Fonts folder in the tree yet, and loading must then leave the font database as
    // it was.
    const QStringList before = QFontDatabase().families();
    manager_->InitLizeFont();
    QCOMPARE(QFontDatabase().families(), before);
    QVERIFY(registered().isEmpty());

    copyFolder(builtContents() + QStringLiteral("/Fonts"), contentsFolder() + QStringLiteral("/Fonts"));
    manager_->InitLizeFont();
    QVERIFY(registered().contains(QStringLiteral("Open Sans")));
    QVERIFY(QFontDatabase().families().contains(QStringLiteral("Open Sans")));
    QVERIFY(QFontDatabase().styles(QStringLiteral("Open Sans")).contains(QStringLiteral("Light")));
}

void TestZebPlayerManager::channelTables_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("logo");
    // The place in the order table, counted from 0, or -1 for a name that is not in it.
    QTest::addColumn<int>("order");
    QTest::newRow("Das Erste HD") << QByteArray("Das Erste HD") << "Das_Erste_HD.png" << 0;
    QTest::newRow("das erste hd") << QByteArray("das erste hd") << "Das_Erste_HD.png" << 0;
    QTest::newRow("DAS ERSTE HD") << QByteArray("DAS ERSTE HD") << "Das_Erste_HD.png" << 0;
    // The logo table has this name twice, and the later row replaces the earlier one.
    QTest::newRow("neo/KiKA, later row wins") << QByteArray("neo/KiKA") << "neo-KiKA.png" << 97;
    // Names are not trimmed: this channel is in the tables with a blank at its end and is not
    // found without it.
    QTest::newRow("missing trailing blank") << QByteArray("SAT.1 HD RhlPf/Hessen") << "DefaultLogo.png" << -1;
    QTest::newRow("trailing blank") << QByteArray("SAT.1 HD RhlPf/Hessen ") << "Sat1_HD.png" << 13;
    QTest::newRow("empty") << QByteArray() << "DefaultLogo.png" << -1;
    QTest::newRow("RBB HD") << QByteArray("RBB HD") << "rbb_HD.png" << 60;
    QTest::newRow("rbb HD") << QByteArray("rbb HD") << "rbb_HD.png" << 60;
    // The two tables are looked up separately, so a name may have a logo and still no place in the
    // order.
    QTest::newRow("BBC has a logo only") << QByteArray("BBC") << "BBC.png" << -1;
    // The literal is split before the "d", which would otherwise be read as part of the hex
    // escape.
    QTest::newRow("UTF-8 name") << QByteArray("BR S\xc3\xbc" "d") << "BR.png" << 88;
    // ISO 6937 puts the accent before its letter: the byte C8 followed by "u" is "ü", so this
    // finds the same row as the UTF-8 name.
    QTest::newRow("ISO 6937 name") << QByteArray("BR S\xc8ud") << "BR.png" << 88;
    // In DVB texts a first byte as low as this one selects the character table and is not part of
    // the name.
    QTest::newRow("table byte") << QByteArray("\x05ZDF HD") << "ZDF_HD.png" << 1;
}

void TestZebPlayerManager::channelTables() {
    QFETCH(QByteArray, name);
    QFETCH(QString, logo);
    QFETCH(int, order);
    // The row "empty" has a null array and so passes a null pointer; the empty string is checked
    // separately below, in each row.
    const char *text = name.isNull() ? nullptr : name.constData();
    QCOMPARE(manager_->GetChannelLogo(text), logo);
    QCOMPARE(manager_->GetChannelDefaultOrder(text), order);
    QCOMPARE(manager_->GetChannelLogo(""), QStringLiteral("DefaultLogo.png"));
    QCOMPARE(manager_->GetChannelDefaultOrder(""), -1);
}

void TestZebPlayerManager::channelTableRows() {
    QCOMPARE(kChannelLogoRowCount, std::size_t(222));
    QCOMPARE(kChannelOrderRowCount, std::size_t(167));
    // One less than the 222 rows, because "neo/KiKA" is there twice and a name is held once. The
    // order table has no such pair, so all 167 remain.
    QCOMPARE(manager_->m_channelLogo.size(), 221);
    QCOMPARE(manager_->m_channelOrder.size(), 167);
    for (std::size_t i = 0; i < kChannelOrderRowCount; ++i) {
        // A channel's place is the index of its row, so moving or inserting a row changes the
        // default order of those after it.
        QCOMPARE(manager_->GetChannelDefaultOrder(kChannelOrderRows[i].name), static_cast<int>(i));
    }
    for (std::size_t i = 0; i < kChannelLogoRowCount; ++i) {
        // Left out because its first row names a logo that the later row has replaced, so the
        // lookup would not match there.
        if (qstrcmp(kChannelLogoRows[i].name, "neo/KiKA") == 0) continue;
        QCOMPARE(manager_->GetChannelLogo(kChannelLogoRows[i].name), QString::fromUtf8(kChannelLogoRows[i].logo));
    }
}

void TestZebPlayerManager::preferenceDefaults() {
    // The defaults show only while neither list has been written, so this is checked before
    // anything is read.
    QVERIFY(!QFile::exists(preferenceFile("com.Brivo Vidlet Player.config.plist")));
    QVERIFY(!QFile::exists(preferenceFile("com.Brivo Vidlet Player.info.plist")));
    QCOMPARE(manager_->GetPlayerRegectUpdate(), 2);
    QCOMPARE(manager_->GetDeviceRegectUpdate(QStringLiteral("stick-1")), 2);
    QCOMPARE(manager_->GetPlayerUpdateAtStart(), false);
    QCOMPARE(manager_->GetStickUpdateAtStart(), false);
    QCOMPARE(manager_->GetPlayerUpdateAvailableTime(), QStringLiteral("0"));
    QCOMPARE(manager_->GetDeviceUpdateAvailableTime(), QStringLiteral("0"));
    QCOMPARE(manager_->GetInitalState(), true);
    QCOMPARE(manager_->GetAutoSearch(), false);
}

void TestZebPlayerManager::preferencesStayOnDisk() {
    const QString config = preferenceFile("com.Brivo Vidlet Player.config.plist");
    const QString info = preferenceFile("com.Brivo Vidlet Player.info.plist");
    // Opens the list with a settings object of its own, so that the stored key is checked by its
    // name and not through the manager's getter.
    auto onDisk = [](const QString &file, const char *key) {
        return QSettings(file, QSettings::NativeFormat).value(QLatin1String(key));
    };

    manager_->SetPlayerRegectUpdate(1);
    QCOMPARE(onDisk(config, "REGECTUPDATE_Software").toInt(), 1);
    // 1 - 2 = -1: the counter may fall below zero and is stored as it is, not held at 0.
    manager_->SetPlayerRegectUpdate(manager_->GetPlayerRegectUpdate() - 2);
    QCOMPARE(manager_->GetPlayerRegectUpdate(), -1);

    manager_->SetDeviceRegectUpdate(QStringLiteral("stick-1"), 0);
    // Each stick has a key of its own, formed from a fixed start and the identifier, here
    // "DEVICEREGECTUPDATE_Device_stick-2".
    manager_->SetDeviceRegectUpdate(QStringLiteral("stick-2"), -3);
    QCOMPARE(manager_->GetDeviceRegectUpdate(QStringLiteral("stick-1")), 0);
    QCOMPARE(manager_->GetDeviceRegectUpdate(QStringLiteral("stick-2")), -3);
    QCOMPARE(onDisk(config, "DEVICEREGECTUPDATE_Device_stick-2").toInt(), -3);

    manager_->SetStickUpdateAtStart(true);
    QCOMPARE(onDisk(config, "STICKUPDATEATSTART_Device").toBool(), true);
    manager_->SetPlayerUpdateAtStart(true);
    QCOMPARE(manager_->GetPlayerUpdateAtStart(), true);

    manager_->SetPlayerUpdateAvailableTime(QStringLiteral("2026/12/01"));
    manager_->SetDeviceUpdateAvailableTime(QStringLiteral("2026/11/30"));
    QCOMPARE(onDisk(info, "PLAYERUPDATEAVAILABLETIME_Software_update").toString(), QStringLiteral("2026/12/01"));
    QCOMPARE(manager_->GetDeviceUpdateAvailableTime(), QStringLiteral("2026/11/30"));
    manager_->SetInitalState(false);
    QCOMPARE(onDisk(info, "INITALSTATE_Software").toBool(), false);
    manager_->SetAutoSearch(true);
    QCOMPARE(manager_->GetAutoSearch(), true);
    // The configuration keys did not go to the information list.
    QVERIFY(onDisk(info, "REGECTUPDATE_Software").isNull());
}

// A line Qt's writer cannot have written (an open quote) no longer takes the keys after it along,
// into what is read and into the next write: it goes, the original kept beside as ".bad".
void TestZebPlayerManager::damagedPreferenceLine() {
    const QString config = preferenceFile("com.Brivo Vidlet Player.config.plist");
    // The open quote is on the first key, with three whole lines after it that could be lost along
    // with it.
    const QByteArray damaged = "[General]\nREGECTUPDATE_Software=\"1\nPLAYERUPDATEATSTART_Software=true\n"
                               "STICKUPDATEATSTART_Device=true\nDEVICEREGECTUPDATE_Device_stick-9=0\n";
    // The file is replaced while the manager runs, so the getters have to take in what is on disk
    // now.
    QVERIFY(writeFile(config, damaged));
    // The damaged line is dropped, so its key reads as the default 2 and not as the 1 that stands
    // after the quote.
    QCOMPARE(manager_->GetPlayerRegectUpdate(), 2);
    QCOMPARE(manager_->GetPlayerUpdateAtStart(), true);
    QCOMPARE(manager_->GetStickUpdateAtStart(), true);
    QCOMPARE(manager_->GetDeviceRegectUpdate(QStringLiteral("stick-9")), 0);
    // A write after the repair: the keys that follow the dropped line have to be in the file that
    // results as well.
    manager_->SetPlayerRegectUpdate(1);
    QCOMPARE(manager_->GetPlayerRegectUpdate(), 1);
    QCOMPARE(manager_->GetPlayerUpdateAtStart(), true);
    QCOMPARE(manager_->GetDeviceRegectUpdate(QStringLiteral("stick-9")), 0);
    // The copy holds the damaged bytes as they were, and the later write has not touched it.
    QCOMPARE(readFile(config + QStringLiteral(".bad")), damaged);
    QFile::remove(config);
    QFile::remove(config + QStringLiteral(".bad"));
}

// Stick identifiers come from the stick: a separator in one must not make two sticks share a
// counter, or put it where another key is.
void TestZebPlayerManager::deviceCountersKeptApart_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // QSettings drops a slash at the end of a key and folds doubled ones, so identifiers used as
    // they come would make these pairs meet in one key.
    QTest::newRow("trailing slash") << QStringLiteral("AB12") << QStringLiteral("AB12/");
    QTest::newRow("leading slash") << QStringLiteral("AB12") << QStringLiteral("/AB12");
    QTest::newRow("doubled slash") << QStringLiteral("AB/12") << QStringLiteral("AB//12");
    QTest::newRow("backslash and slash") << QStringLiteral("AB\\12") << QStringLiteral("AB/12");
    // With no identifier the key is just its fixed start, and a lone slash must not fall back to
    // the same key.
    QTest::newRow("none and a slash") << QString() << QStringLiteral("/");
}

void TestZebPlayerManager::deviceCountersKeptApart() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    const QString config = preferenceFile("com.Brivo Vidlet Player.config.plist");
    // Each row needs an empty list, as the check on the second stick relies on the default 2.
    QFile::remove(config);
    manager_->SetDeviceRegectUpdate(first, 0);
    // The first stick now has 0; reading 0 here as well would mean that both share one key.
    QCOMPARE(manager_->GetDeviceRegectUpdate(second), 2);
    manager_->SetDeviceRegectUpdate(second, -1);
    // The opposite direction: writing -1 for the second stick must leave the first at 0, and the
    // player's own counter must still show its default.
    QCOMPARE(manager_->GetDeviceRegectUpdate(first), 0);
    QCOMPARE(manager_->GetDeviceRegectUpdate(second), -1);
    QCOMPARE(manager_->GetPlayerRegectUpdate(), 2);
    QFile::remove(config);
}

ZEB_QTEST_MAIN(TestZebPlayerManager)
#include "tst_zebplayermanager.moc"
