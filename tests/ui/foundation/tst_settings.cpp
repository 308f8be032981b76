// The settings store and the vocabulary of the settings file.

#include <QDir>
#include <QLockFile>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

#include "settings.h"
#include "zeb_uitest.h"

namespace {

// The warnings logged while it lives, passed on to the handler before it.
class WarningCapture {
public:
    // The earlier handler is kept in a static, so only one capture may live at a time: a second
    // would store handle() itself, which would then call itself without end.
    WarningCapture() { previous_ = qInstallMessageHandler(&WarningCapture::handle); }
    ~WarningCapture() { qInstallMessageHandler(previous_); }
    // The list outlives the capture and the constructor does not empty it, so a test clears it
    // before it counts warnings.
    static QStringList &warnings() {
        static QStringList list;
        return list;
    }

private:
    // Only warnings are collected, but each message still goes on to the earlier handler, so
    // QtTest keeps logging it and matching it against ignoreMessage().
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (type == QtWarningMsg) warnings() << message;
        if (previous_) previous_(type, context, message);
    }
    static inline QtMessageHandler previous_ = nullptr;
};

// The three groups every damaged file must keep, and a group written after the damage.
const QByteArray kIntactGroups = "[ChannelSorting]\nActivate=false\n\n"
                                 "[CurrentChannelListConfig]\nCurrentChannelList=/data/ChannelList/Home/\n\n"
                                 "[ManualSearch]\nComboBoxIndex=7\n\n";
// The row "a file cut mid-line" takes the last six bytes off, "=true" and the line end. That
// leaves ZoomInactiveChecked without a value and the line before it whole.
const QByteArray kLaterGroup = "[ZoomSetting]\nZoomActiveChecked=false\nZoomInactiveChecked=true\n";

}  // namespace

// Each case, and each data row, starts with the store open on a path where no file is yet. Cases
// that need a prepared file close the store, write the file and open it again, because damage,
// stale locks and leftovers are dealt with in Settings::Open().
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void closedStoreHasNoObject();
    void missingKeyReadsNull();
    void everyGroupAndKeyAsSpelled();
    void objectClosesAnOpenGroup();
    void instanceOpensAndCloses();
    void damagedFile_data();
    void damagedFile();
    void fileThatCannotBeWritten();
    void staleLockTakenOver_data();
    void staleLockTakenOver();
    void leftoverTemporaryRemoved();

private:
    QString file() const { return zeb::uitest::homePath() + QStringLiteral("/Configure/Config.ini"); }
};

// Removes Config.ini alone; what a case leaves beside it, such as a ".bad" copy, the case has to
// clear itself.
void TestSettings::init() {
    QDir().mkpath(zeb::uitest::homePath() + QStringLiteral("/Configure"));
    QFile::remove(file());
    Settings::Open(file());
}

void TestSettings::cleanup() { Settings::Close(); }

void TestSettings::closedStoreHasNoObject() {
    Settings::Close();
    QVERIFY(!Settings::Get());
    // Closing a store that is already closed must do nothing, and reading from it must give a null
    // value.
    Settings::Close();
    QVERIFY(Settings::Value(QStringLiteral("x")).isNull());
}

// A key that is not in the file must stay null, so that a caller can tell it from a stored value.
// The group is ended before the check, as a failing check returns at once.
void TestSettings::missingKeyReadsNull() {
    QSettings *settings = Settings::Get();
    QVERIFY(settings);
    settings->beginGroup(QStringLiteral("VioceContral"));
    const QVariant volume = settings->value(QStringLiteral("VolumeValue"), QVariant());
    settings->endGroup();
    QVERIFY(volume.isNull());
}

// The odd spellings are part of the file format: the written file is compared byte for byte with a
// reference, so a corrected name, another order or other escaping fails. The colon in
// "AspectRatio21:9Checked", for example, is written by Qt's ini format as %3A.
void TestSettings::everyGroupAndKeyAsSpelled() {
    struct Entry {
        const char *group;
        const char *key;
        QVariant value;
    };
    // A new key needs a row here and a line in the reference file. Rows of one group stand
    // together.
    const Entry entries[] = {
        {"ZebPlayer", "CurrentPlayListIndex", 3},
        {"ChannelSorting", "Activate", true},
        {"TeleTextSetting", "FullScreenChecked", true},
        {"TeleTextSetting", "TransParentChecked", false},
        {"TeleTextSetting", "SubtitleChecked", false},
        {"OSDLanguageSetting", "OSDDeutschChecked", false},
        {"OSDLanguageSetting", "OSDEnglishChecked", false},
        {"OSDLanguageSetting", "OSDCzechChecked", true},
        {"OSDLanguageSetting", "OSDSlovakiaChecked", false},
        {"AudioLanguageSetting", "AudioDeutschChecked", true},
        {"AudioLanguageSetting", "AudioEnglishChecked", false},
        {"SubtitleLanguageSetting", "SubtitleDeutschChecked", false},
        {"SubtitleLanguageSetting", "SubtitleEnglishChecked", false},
        {"SubtitleLanguageSetting", "SubtitleInactiveChecked", true},
        {"ZoomSetting", "ZoomActiveChecked", true},
        {"ZoomSetting", "ZoomInactiveChecked", false},
        {"AspectRatioSettingNew", "AspectRatioDefaultChecked", true},
        {"AspectRatioSettingNew", "AspectRatioFullscreenChecked", false},
        {"AspectRatioSettingNew", "AspectRatio21:9Checked", false},
        {"AspectRatioSettingNew", "AspectRatio16:9Checked", false},
        {"AspectRatioSettingNew", "AspectRatio4:3Checked", false},
        {"HardwareAcceleration", "HardwareAccelerationInactive", true},
        {"HardwareAcceleration", "HardwareAccelerationActive", false},
        {"ForgrounSetting", "ForgrounOff", true},
        {"ForgrounSetting", "ForgrounOn", false},
        {"ManualSearch", "ComboBoxIndex", 7},
        {"CurrentChannelListConfig", "CurrentChannelList", QStringLiteral("/data/ChannelList/Home/")},
        {"Update", "StickManufactid", QStringLiteral("0x1234")},
        {"Update", "StickHardwareVersion", QStringLiteral("2")},
        {"Update", "StickVariantStr", QStringLiteral("T2")},
        {"Update", "StickSubVariant", QStringLiteral("1")},
        {"Update", "LoaderSequenceNumber", QStringLiteral("5")},
        {"VioceContral", "VolumeValue", 50},
        {"VioceContral", "VolumeupChecked", false},
    };
    QSettings *settings = Settings::Get();
    for (const Entry &entry : entries) {
        settings->beginGroup(QLatin1String(entry.group));
        settings->setValue(QLatin1String(entry.key), entry.value);
        settings->endGroup();
    }
    // QSettings holds writes back for a while; closing brings them to the file before it is read.
    Settings::Close();
    const QByteArray written = zeb::uitest::readFile(file());
    const QByteArray expected = zeb::uitest::readFile(QStringLiteral(ZEB_UI_TEST_DATA "/settings/Config.ini"));
    // With an empty reference, a store that wrote nothing would pass the comparison.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(written, expected);

    // And each reads back with its type.
    Settings::Open(file());
    // Close() ended the object the old pointer named, so it is fetched anew.
    settings = Settings::Get();
    for (const Entry &entry : entries) {
        settings->beginGroup(QLatin1String(entry.group));
        const QVariant value = settings->value(QLatin1String(entry.key), QVariant());
        settings->endGroup();
        // The ini format hands plain values back as strings, so both sides are compared as text:
        // 50 as "50", false as "false".
        QCOMPARE(value.toString(), entry.value.toString());
    }
}

// A Settings object on the stack works on the shared store: its constructor and its destructor
// each close a group that was left open and say so. Each message is announced before the step that
// logs it, since QtTest fails the test if an announced message does not come.
void TestSettings::objectClosesAnOpenGroup() {
    QSettings *settings = Settings::Get();
    settings->beginGroup(QStringLiteral("ZoomSetting"));
    QTest::ignoreMessage(QtDebugMsg, "Settings: Creating object with opened group!");
    {
        Settings object;
        QVERIFY(settings->group().isEmpty());
        // Left open on purpose, so that the destructor at the end of the block has a group to
        // close.
        settings->beginGroup(QStringLiteral("ZoomSetting"));
        QTest::ignoreMessage(QtDebugMsg, "Settings: Deleting object with opened group!");
    }
    QVERIFY(settings->group().isEmpty());
    {
        // Nothing to say when no group is open.
        Settings quiet;
    }
}

// CreateInstance() and DestroyInstance() act on the same store as Open() and Close(), which is why
// the store opened by init() is closed first.
void TestSettings::instanceOpensAndCloses() {
    Settings::Close();
    QVERIFY(Settings::CreateInstance(file()));
    QVERIFY(Settings::Get());
    Settings::DestroyInstance();
    QVERIFY(!Settings::Get());
}

// Each file damaged one way: the store starts, the intact groups keep their values, the damaged
// line is gone from the file after the next write and the original is kept as "Config.ini.bad".
void TestSettings::damagedFile_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("laterGroupKept");
    // Keys left after opening: one in each of the three intact groups and two in the later one, so
    // 5 when just the damaged line goes.
    QTest::addColumn<int>("keys");
    QTest::addColumn<int>("dropped");
    // The length is given because the text holds NULs; without it the array would end after the
    // "=", at 8 bytes instead of 12.
    const QByteArray garbage = QByteArray("Zoom\x01\xff\xfe=\0\0x\x80", 12);
    QTest::newRow("garbage bytes and NULs in a line") << kIntactGroups + garbage + "\n" + kLaterGroup << true << 5 << 1;
    QTest::newRow("garbage bytes before the first group")
        << garbage + "\n" + kIntactGroups + kLaterGroup << true << 5 << 1;
    // The header goes together with the two keys under it, 3 lines in all. Kept without their
    // header, those keys would be read as part of ManualSearch.
    QTest::newRow("a broken group header")
        << kIntactGroups + "[ZoomSett\nZoomActiveChecked=false\nZoomInactiveChecked=true\n" << false << 3 << 3;
    QTest::newRow("a 1 MB line") << kIntactGroups + "Big=" + QByteArray(1024 * 1024, 'x') + "\n" + kLaterGroup << true
                                 << 5 << 1;
    // The group's line before the cut stays.
    QTest::newRow("a file cut mid-line") << kIntactGroups + kLaterGroup.left(kLaterGroup.size() - 6) << false << 4 << 1;
    QTest::newRow("x=\"open") << "x=\"open\n" + kIntactGroups + kLaterGroup << true << 5 << 1;
    // Only the line with the open quote goes. The [Update] header stays but holds no key, so the
    // count is 3 + 2 = 5.
    QTest::newRow("an open quote in a group") << kIntactGroups + "[Update]\nStickVariantStr=\"T2\n" + kLaterGroup
                                             << true << 5 << 1;
    // In an ini file a backslash before the line end joins the next line to the value, which here
    // would swallow the [ZoomSetting] header.
    QTest::newRow("a backslash at the end") << kIntactGroups + "Tail=abc\\\n" + kLaterGroup << true << 5 << 1;
    // Two kinds of damage, each counted: a line without "=" and a line with nothing before it.
    QTest::newRow("a line without a key") << kIntactGroups + "garbage\n=x\n" + kLaterGroup << true << 5 << 2;
    // Escaped quotes inside a closed pair and a comment line are valid, so nothing is dropped and
    // no ".bad" copy appears; 3 + 1 + 2 keys remain.
    QTest::newRow("whole") << kIntactGroups + "[Update]\nStickVariantStr=\"a \\\"b\\\" c\"\n; note\n" + kLaterGroup
                           << true << 6 << 0;
    QTest::newRow("whole, CRLF line ends") << QByteArray(kIntactGroups + kLaterGroup).replace("\n", "\r\n") << true
                                           << 5 << 0;
}

void TestSettings::damagedFile() {
    QFETCH(QByteArray, text);
    QFETCH(bool, laterGroupKept);
    QFETCH(int, keys);
    QFETCH(int, dropped);
    Settings::Close();
    const QString bad = file() + QStringLiteral(".bad");
    // A copy left by the row before would make a whole file look damaged.
    QFile::remove(bad);
    QVERIFY(zeb::uitest::writeFile(file(), text));
    {
        WarningCapture capture;
        WarningCapture::warnings().clear();
        Settings::Open(file());
        // One warning for the file, however many lines were dropped: the broken header gives a
        // single warning with "3 damaged lines".
        QCOMPARE(WarningCapture::warnings().size(), dropped ? 1 : 0);
        if (dropped) QVERIFY2(WarningCapture::warnings().first().contains(QStringLiteral("%1 damaged lines").arg(dropped)),
                              qPrintable(WarningCapture::warnings().first()));
    }
    QCOMPARE(QFile::exists(bad), dropped > 0);
    if (dropped) QCOMPARE(zeb::uitest::readFile(bad), text);
    // Run before and after the write; the argument is the number of keys added since the file was
    // opened. A failing QCOMPARE leaves just the lambda, though the test still counts as failed.
    const auto check = [&](int written) {
        QSettings *settings = Settings::Get();
        QCOMPARE(settings->value(QStringLiteral("ChannelSorting/Activate")).toString(), QStringLiteral("false"));
        QCOMPARE(settings->value(QStringLiteral("CurrentChannelListConfig/CurrentChannelList")).toString(),
                 QStringLiteral("/data/ChannelList/Home/"));
        QCOMPARE(settings->value(QStringLiteral("ManualSearch/ComboBoxIndex")).toInt(), 7);
        QCOMPARE(settings->value(QStringLiteral("ZoomSetting/ZoomInactiveChecked")).toString(),
                 laterGroupKept ? QStringLiteral("true") : QString());
        // The total also catches a damaged line that was read as a key of its own. The cut file
        // gives 4 at first and 5 after the write.
        QCOMPARE(settings->allKeys().size(), keys + written);
    };
    check(0);
    // The next write keeps the mended file: the damage is not written back.
    Settings::SetValue(QStringLiteral("ZebPlayer/CurrentPlayListIndex"), 1);
    Settings::Close();
    const QByteArray written = zeb::uitest::readFile(file());
    // Each of these three checks has its own rows: "open" the quoted line, the byte 1 the garbage,
    // the size the 1 MB line.
    QVERIFY(!written.contains("open"));
    QVERIFY(!written.contains('\x01'));
    QVERIFY(written.size() < 4096);
    Settings::Open(file());
    check(1);
}

// "Config.ini" a folder, which fails as root too: the choices hold for the run, one warning.
void TestSettings::fileThatCannotBeWritten() {
    Settings::Close();
    // A file at this path would keep mkpath() from making the folder.
    QFile::remove(file());
    QVERIFY(QDir().mkpath(file()));
    WarningCapture capture;
    WarningCapture::warnings().clear();
    Settings::Open(file());
    // Three rounds store true, false, true, and each Sync() fails. The value must come from memory
    // every time, and the repeated failures must add no further warning.
    for (int round = 0; round < 3; ++round) {
        Settings::BeginGroup(QStringLiteral("OSDLanguageSetting"));
        Settings::SetValue(QStringLiteral("OSDEnglishChecked"), round % 2 == 0);
        Settings::EndGroup();
        Settings::Sync();
        QCOMPARE(Settings::Value(QStringLiteral("OSDLanguageSetting/OSDEnglishChecked")).toBool(), round % 2 == 0);
    }
    // Closed before counting, so that a warning from the last write would be counted too.
    Settings::Close();
    QCOMPARE(WarningCapture::warnings().size(), 1);
    QVERIFY(WarningCapture::warnings().first().contains(QStringLiteral("cannot be written")));
    QVERIFY(QFileInfo(file()).isDir());
    // rmdir() takes only an empty folder, so this also shows that nothing was left inside. It has
    // to go here, because the QFile::remove() in init() cannot remove a folder.
    QVERIFY(QDir().rmdir(file()));
    Settings::Open(file());
}

void TestSettings::staleLockTakenOver_data() {
    QTest::addColumn<QString>("holder");
    QTest::newRow("a process that is gone") << "gone";
    QTest::newRow("a writer killed before it wrote its name") << "empty";
}

// A sync killed mid-way leaves the lock: the next start takes it over at once (Qt would wait 30 s
// for one it cannot prove stale), and the write goes through.
void TestSettings::staleLockTakenOver() {
    QFETCH(QString, holder);
    Settings::Close();
    const QString lockPath = file() + QStringLiteral(".lock");
    if (holder == QLatin1String("gone")) {
        // The child takes the lock and ends, so the lock file names a process that no longer runs.
        const pid_t child = fork();
        if (child == 0) {
            QLockFile lock(lockPath);
            lock.lock();
            _exit(0);  // without the destructor: the lock file stays
        }
        QVERIFY(child > 0);
        int status = 0;
        // The wait matters: until the parent collects it, an ended child still holds its process
        // number and would look alive.
        QCOMPARE(waitpid(child, &status, 0), child);
    } else {
        // An empty lock file names no holder, so its age is all there is to judge by. It is set to
        // 10 s, short of the 30 s Qt would wait, so the store has to act sooner by itself.
        QVERIFY(zeb::uitest::writeFile(lockPath, QByteArray()));
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime));
    }
    QVERIFY(QFile::exists(lockPath));
    Settings::Open(file());
    // Gone right after opening, before anything is written.
    QVERIFY(!QFile::exists(lockPath));
    Settings::SetValue(QStringLiteral("ManualSearch/ComboBoxIndex"), 4);
    Settings::Sync();
    QCOMPARE(Settings::Get()->status(), QSettings::NoError);
    QVERIFY(zeb::uitest::readFile(file()).contains("ComboBoxIndex=4"));
}

void TestSettings::leftoverTemporaryRemoved() {
    Settings::Close();
    const QString folder = QFileInfo(file()).path() + QLatin1Char('/');
    // Qt's temporaries are six random letters, written after the file they were to replace; a
    // name with digits or a word is a user's.
    QVERIFY(zeb::uitest::writeFile(file(), "[ManualSearch]\nComboBoxIndex=2\n"));
    {
        QFile settingsFile(file());
        QVERIFY(settingsFile.open(QIODevice::ReadWrite));
        QVERIFY(settingsFile.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    // Each name misses one condition: wrong length, digits among the letters, a word in small
    // letters, or another file's name in front.
    const QStringList kept = {"Config.ini.bad",    "Config.ini.lockfile", "Config.ini.1234567", "Other.ini.AbCdEf",
                              "Config.ini.AbC123", "Config.ini.zz9ZZ9",   "Config.ini.backup"};
    // The two added names have six letters in mixed case and are newer than the settings file aged
    // above, so they alone must go.
    for (const QString &name : kept + QStringList{"Config.ini.AbCdEf", "Config.ini.zzQZZq"}) {
        QVERIFY(zeb::uitest::writeFile(folder + name, "x"));
    }
    Settings::Open(file());
    QStringList left = QDir(folder).entryList({QStringLiteral("*.*")}, QDir::Files);
    left.removeAll(QStringLiteral("Config.ini"));
    QStringList expected = kept;
    // QDir lists by name without regard to case and sort() heeds it; these names come out in the
    // same order either way.
    expected.sort();
    QCOMPARE(left, expected);
    for (const QString &name : kept) QFile::remove(folder + name);
}

ZEB_QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
