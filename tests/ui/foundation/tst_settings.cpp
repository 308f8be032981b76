// The settings store and the vocabulary of the settings file.

#include <QDir>
#include <QtTest>

#include "settings.h"
#include "zeb_uitest.h"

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

private:
    QString file() const { return zeb::uitest::homePath() + QStringLiteral("/Configure/Config.ini"); }
};

void TestSettings::init() {
    QDir().mkpath(zeb::uitest::homePath() + QStringLiteral("/Configure"));
    QFile::remove(file());
    Settings::Open(file());
}

void TestSettings::cleanup() { Settings::Close(); }

void TestSettings::closedStoreHasNoObject() {
    Settings::Close();
    QVERIFY(!Settings::Get());
    Settings::Close();
    QVERIFY(Settings::Value(QStringLiteral("x")).isNull());
}

void TestSettings::missingKeyReadsNull() {
    QSettings *settings = Settings::Get();
    QVERIFY(settings);
    settings->beginGroup(QStringLiteral("VioceContral"));
    const QVariant volume = settings->value(QStringLiteral("VolumeValue"), QVariant());
    settings->endGroup();
    QVERIFY(volume.isNull());
}

void TestSettings::everyGroupAndKeyAsSpelled() {
    struct Entry {
        const char *group;
        const char *key;
        QVariant value;
    };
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
    Settings::Close();
    const QByteArray written = zeb::uitest::readFile(file());
    const QByteArray expected = zeb::uitest::readFile(QStringLiteral(ZEB_UI_TEST_DATA "/settings/Config.ini"));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(written, expected);

    // And each reads back with its type.
    Settings::Open(file());
    settings = Settings::Get();
    for (const Entry &entry : entries) {
        settings->beginGroup(QLatin1String(entry.group));
        const QVariant value = settings->value(QLatin1String(entry.key), QVariant());
        settings->endGroup();
        QCOMPARE(value.toString(), entry.value.toString());
    }
}

void TestSettings::objectClosesAnOpenGroup() {
    QSettings *settings = Settings::Get();
    settings->beginGroup(QStringLiteral("ZoomSetting"));
    QTest::ignoreMessage(QtDebugMsg, "Settings: Creating object with opened group!");
    {
        Settings object;
        QVERIFY(settings->group().isEmpty());
        settings->beginGroup(QStringLiteral("ZoomSetting"));
        QTest::ignoreMessage(QtDebugMsg, "Settings: Deleting object with opened group!");
    }
    QVERIFY(settings->group().isEmpty());
    {
        // Nothing to say when no group is open.
        Settings quiet;
    }
}

void TestSettings::instanceOpensAndCloses() {
    Settings::Close();
    QVERIFY(Settings::CreateInstance(file()));
    QVERIFY(Settings::Get());
    Settings::DestroyInstance();
    QVERIFY(!Settings::Get());
}

ZEB_QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
