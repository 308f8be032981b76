// The update manager against a python3 server on 127.0.0.1, over HTTP and over HTTPS with a test CA
// (ZEB_UPDATE_CA_FILE): each row fetches a known description first, then its own, and compares what
// the manager holds and signalled; the reader's edge cases, a stalled fetch, oversized and hostile
// descriptions, a certificate of another CA, the version rule and the stick address look-up.

#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include "update_test_server.h"
#include "tst_zebplayer_support.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"
#include "zebupdatemanager.h"

namespace {

// Each row of fetch() starts from these values, so their numbers differ from field to field (model
// 2, software 3, OUI 4) and a mix-up of two fields shows in the comparison. Version 0.0.9 is not
// newer than the running player, so a row that leaves it in place expects no UpdateIsNeed.
const char kBase[] =
    "<u><osx><Player><e product=\"Brivo Vidlet Player\" date=\"2017/01/01\" version=\"0.0.9\">"
    "<f url=\"https://h/base.pkg\"/></e></Player>"
    "<Stick><s product=\"Dongle\" date=\"2017/02/02\"><v hardware_version=\"1\" hardware_model=\"2\" "
    "url=\"https://h/base.bin\" software_model=\"3\" OUI=\"4\" load_sequence=\"3\" version=\"9.9\"/></s></Stick>"
    "</osx></u>";

// Every value as one text per key, so a row names only what it is about.
QMap<QString, QString> valuesOf(const ZebUpdateManager &m, const QStringList &urlKeys = {}) {
    // GetStickModelInfo writes through five pointers, in the order OUI, hardware version, hardware
    // model, software model, load sequence. The joined text keeps that order: the base description
    // gives "4,1,2,3,3".
    int oui = 0, hv = 0, hm = 0, sm = 0, ls = 0;
    m.GetStickModelInfo(&oui, &hv, &hm, &sm, &ls);
    QMap<QString, QString> v;
    v["newPlayer"] = m.GetNewPlayerVersion();
    v["playerDate"] = m.GetPlayerDate();
    v["playerUrl"] = m.GetPlayerUrl();
    v["newStick"] = m.GetNewStickVersion();
    v["stickDate"] = m.GetStickDate();
    v["stickUrl"] = m.GetStickUrl();
    v["model"] = QStringLiteral("%1,%2,%3,%4,%5").arg(oui).arg(hv).arg(hm).arg(sm).arg(ls);
    // The address by load sequence for each key a row names ("url7": key 7).
    for (const QString &key : urlKeys) v[key] = m.GetStickUrlByLoadSequence(key.mid(3));
    const UpdateFileCheck check = m.GetPlayerCheck();
    // Digest in hex, size and malformed flag, split by "/". An entry with neither attribute reads
    // "/-1/0", while one with unusable attributes reads "/-1/1", so the last field tells "absent"
    // from "wrong".
    v["playerCheck"] = QStringLiteral("%1/%2/%3").arg(QString::fromLatin1(check.sha256.toHex())).arg(check.size).arg(check.malformed);
    return v;
}

// Reads one key of the preference file through a fresh QSettings object; a missing key gives an
// empty string.
QString infoPreference(const char *key) {
    const QSettings list(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/com.Brivo Vidlet Player.info.plist"),
                         QSettings::NativeFormat);
    return list.value(QLatin1String(key)).toString();
}

}  // namespace

// Qt Test runs initTestCase first and then each slot, once per row where a slot of the same name
// with "_data" exists. The three servers live for the whole run and keep the last file put on
// them, so a test must put its own description before it fetches.
class TestZebUpdateManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fetch_data();
    void fetch();
    void stalledFetch();
    void newerPlayer_data();
    void newerPlayer();
    void stickAddressByKey();

private:
    // Fetches through the base address; the spies count what the fetch signalled.
    static bool fetchOnce(ZebUpdateManager &manager, const QString &base);

    // Holds both certificate sets; the second set's file names start with "other-".
    QString m_certificates;
    // The servers are created in initTestCase, since the two HTTPS ones need certificates that do
    // not exist before it runs.
    std::unique_ptr<zeb::uitest::UpdateTestServer> m_http;
    std::unique_ptr<zeb::uitest::UpdateTestServer> m_https;
    std::unique_ptr<zeb::uitest::UpdateTestServer> m_otherCa;
};

void TestZebUpdateManager::initTestCase() {
    QVERIFY(zeb::uitest::installBuiltBundle());
    ZebPlayerManager::GetInstance()->Init();
    const QString home = zeb::uitest::homePath();
    m_certificates = home + QStringLiteral("/certificates");
    QVERIFY(zeb::uitest::makeTestCertificates(m_certificates));
    QVERIFY(zeb::uitest::makeTestCertificates(m_certificates, QStringLiteral("other-")));
    // Only the first set's CA is named here. That makes m_https acceptable to the manager and
    // m_otherCa not, although both sets lie in the same folder.
    qputenv("ZEB_UPDATE_CA_FILE", QFile::encodeName(m_certificates + QStringLiteral("/ca.pem")));
    m_http = std::make_unique<zeb::uitest::UpdateTestServer>(home + QStringLiteral("/served-http"));
    m_https = std::make_unique<zeb::uitest::UpdateTestServer>(home + QStringLiteral("/served-https"), m_certificates);
    m_otherCa = std::make_unique<zeb::uitest::UpdateTestServer>(home + QStringLiteral("/served-other"), m_certificates,
                                                                 QStringLiteral("other-"));
    // A failure in initTestCase makes Qt Test skip the remaining tests, so they can dereference
    // the server pointers without checking them.
    QVERIFY(m_http->ok() && m_https->ok() && m_otherCa->ok());
}

// True means that the fetch ended, whether well or badly; false means that neither signal came
// within 30 seconds. Callers that care about the outcome need spies of their own or must look at
// the manager's values.
bool TestZebUpdateManager::fetchOnce(ZebUpdateManager &manager, const QString &base) {
    ZebPlayerManager::GetInstance()->SetTestServer(base);
    // The spies must exist before DownloadConfigFile is called, or a signal emitted during the
    // call would be missed and the wait would run into its limit.
    QSignalSpy succeeded(&manager, &ZebUpdateManager::DownloadConfigFileSucceedSig);
    QSignalSpy failed(&manager, &ZebUpdateManager::DownloadConfigFileErrorSig);
    manager.DownloadConfigFile();
    return zeb::uitest::waitFor([&] { return succeeded.count() + failed.count() > 0; }, 30000);
}

// Each row gives the server, the path prefix that selects how the server answers ("files/",
// "short/<n>/", "status/404/"), the file to serve and the outcome. An empty `expected` means that
// all the base values must survive the fetch.
void TestZebUpdateManager::fetch_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("description");
    // "key=value" pairs that differ from the base description's values, ";" between them.
    QTest::addColumn<QString>("expected");
    // How many times UpdateIsNeed must be emitted, not a flag: a second emission for the same
    // fetch fails the row as well.
    QTest::addColumn<int>("updateIsNeed");
    QTest::addColumn<bool>("succeeds");
    // Text that a warning must contain; when it is empty, the row asks for no warning.
    QTest::addColumn<QString>("logged");

    const QByteArray newer = "<u><osx><Player><e product=\"Brivo Vidlet Player\" date=\"2024/05/06\" version=\"0.2.0\">"
                             "<f url=\"https://h/p.pkg\" sha256=\"" + QByteArray(64, 'a') + "\" size=\"123\"/></e></Player></osx></u>";
    // The same description over both protocols must give the same values, so a difference points
    // at the TLS side.
    for (const char *server : {"http", "https"}) {
        const QString s = QLatin1String(server);
        QTest::newRow(qPrintable(s + ": a newer player")) << s << "files/" << newer
            << "newPlayer=0.2.0;playerDate=2024/05/06;playerUrl=https://h/p.pkg;playerCheck=" + QString(64, 'a') + "/123/0"
            << 1 << true << "";
    }
    // Element names and the product's value match in any case, attribute names do not: PRODUCT is
    // passed over for product, and Version="7" is not read, which leaves the player version empty.
    // Stick numbers without an attribute become 0 instead of keeping the base's.
    QTest::newRow("names in any case, an attribute name in another is not read") << "http" << "files/"
        << QByteArray("<r><OSX><player><x PRODUCT=\"a\" product=\"BRIVO vidlet PLAYER\" Version=\"7\" date=\"d\"><y url=\"u\"/></x></player>"
                      "<STICK><s product=\"dONGLE\" date=\"sd\"><v load_sequence=\"1\" url=\"s1\" version=\"v1\"/></s></STICK></OSX></r>")
        << "newPlayer=;playerDate=d;playerUrl=u;playerCheck=/-1/0;stickDate=sd;stickUrl=s1;newStick=v1;model=0,0,0,0,1;url1=s1" << 0 << true << "";
    // The first entry's 0.3 would be newer than the running player, yet no UpdateIsNeed is
    // expected: the decision rests on the entry that stays, 0.0.1.
    QTest::newRow("two player entries: the second stays") << "http" << "files/"
        << QByteArray("<r><osx><Player><a product=\"Brivo Vidlet Player\" date=\"one\" version=\"0.3\"><f url=\"1\"/></a>"
                      "<b product=\"Brivo Vidlet Player\" date=\"two\" version=\"0.0.1\"><f url=\"2\"/></b></Player></osx></r>")
        << "newPlayer=0.0.1;playerDate=two;playerUrl=2;playerCheck=/-1/0" << 0 << true << "";
    // The comment stands where the file element is expected, so the address comes out empty while
    // version and date are still taken from the entry.
    QTest::newRow("a comment first in the player entry") << "http" << "files/"
        << QByteArray("<r><osx><Player><a product=\"Brivo Vidlet Player\" date=\"c\" version=\"0.0.5\"><!-- x --><f url=\"1\"/></a></Player></osx></r>")
        << "newPlayer=0.0.5;playerDate=c;playerUrl=;playerCheck=/-1/0" << 0 << true << "";
    // The last variant supplies the stick's address, version and numbers, but the first one's
    // address must stay reachable under its own load sequence.
    QTest::newRow("two variants") << "http" << "files/"
        << QByteArray("<r><osx><Stick><s product=\"Dongle\" date=\"d2\">"
                      "<v hardware_version=\"5\" hardware_model=\"6\" url=\"u1\" software_model=\"7\" OUI=\"8\" load_sequence=\"1\" version=\"a\"/>"
                      "<v hardware_version=\"15\" hardware_model=\"16\" url=\"u2\" software_model=\"17\" OUI=\"18\" load_sequence=\"2\" version=\"b\"/>"
                      "</s></Stick></osx></r>")
        << "stickDate=d2;stickUrl=u2;newStick=b;model=18,15,16,17,2;url1=u1;url2=u2" << 0 << true << "";
    // The trailing comment takes the place of the last variant: address and version become empty
    // and the numbers 0. Key 1 still finds u1.
    QTest::newRow("a comment after the last variant") << "http" << "files/"
        << QByteArray("<r><osx><Stick><s product=\"Dongle\" date=\"d3\"><v load_sequence=\"1\" url=\"u1\" OUI=\"8\"/><!-- end --></s></Stick></osx></r>")
        << "stickDate=d3;stickUrl=;newStick=;model=0,0,0,0,0;url1=u1;url0=" << 0 << true << "";
    // Load sequences are compared as numbers: "007" is found under 7, and "x1", which is no
    // number, under 0.
    QTest::newRow("load sequence 007 and x1") << "http" << "files/"
        << QByteArray("<r><osx><Stick><s product=\"Dongle\" date=\"d4\"><v load_sequence=\"007\" url=\"seven\"/>"
                      "<v load_sequence=\"x1\" url=\"zero\"/></s></Stick></osx></r>")
        << "stickDate=d4;stickUrl=zero;newStick=;model=0,0,0,0,0;url7=seven;url0=zero" << 0 << true << "";
    // The player entry was complete before the break, so its values count and 0.5 is signalled.
    // The parse error is logged, but the fetch still ends with the success signal.
    QTest::newRow("cut off after the first osx") << "http" << "files/"
        << QByteArray("<r><osx><Player><a product=\"Brivo Vidlet Player\" date=\"cut\" version=\"0.5\"><f url=\"c\"/></a></Player></osx><osx><Pla")
        << "newPlayer=0.5;playerDate=cut;playerUrl=c;playerCheck=/-1/0" << 1 << true << "line 1, column";
    // A connection that closes mid-file without a length looks whole on the wire: an entry the
    // document breaks off in carries none of its values, an entry closed before the break does.
    const QByteArray stickCut = "<r><osx><Player><a product=\"Brivo Vidlet Player\" date=\"whole\" version=\"0.0.8\"><f url=\"w\"/></a></Player>"
                                "<Stick><s product=\"Dongle\" date=\"cut\"><v load_sequence=\"5\" url=\"s5\" version=\"v5\" OUI=\"1\"/>"
                                "<v load_sequence=\"6\" url=\"s6\" version=\"v6\"/>";
    struct Cut {
        const char *name;
        QByteArray description;
        QString path;
        QString expected;
        bool succeeds;
        QString logged;
    };
    // The number in the path is how many bytes the server sends. In the first row, 12 bytes from
    // "<f url" end the file after <f url="http, inside the address. In the third, the player entry
    // is closed and counts, but the stick entry is not, so key 5 finds nothing and gives the
    // base's address. Only the last row announces a length, which turns the early end into a
    // failed fetch.
    const QList<Cut> cuts = {
        {"cut inside the player entry", newer, QStringLiteral("shortnolen/%1/").arg(newer.indexOf("<f url") + 12), "", true,
         "line 1, column"},
        {"cut inside the player entry's start tag", newer, QStringLiteral("shortnolen/%1/").arg(newer.indexOf(" version")), "",
         true, "line 1, column"},
        {"cut inside a stick entry after a whole player entry", stickCut, QStringLiteral("shortnolen/%1/").arg(stickCut.size()),
         "newPlayer=0.0.8;playerDate=whole;playerUrl=w;playerCheck=/-1/0;url5=https://h/base.bin", true, "line 1, column"},
        {"cut before its announced length", newer, QStringLiteral("short/%1/").arg(newer.size() - 10), "", false, ""},
    };
    for (const Cut &cut : cuts) {
        // No cut row signals an update: what remains is version 0.0.8 or the base's 0.0.9, even
        // where the served text offers 0.2.0.
        QTest::newRow(cut.name) << "http" << cut.path << cut.description << cut.expected << 0 << cut.succeeds << cut.logged;
    }
    // Unusable digest and size do not discard the entry; they are reported through the malformed
    // flag, with the digest empty and the size -1.
    QTest::newRow("a digest that is not 64 hex digits") << "http" << "files/"
        << QByteArray("<r><osx><Player><a product=\"Brivo Vidlet Player\" date=\"x\" version=\"0.0.2\"><f url=\"c\" sha256=\"zz\" size=\"-1\"/></a></Player></osx></r>")
        << "newPlayer=0.0.2;playerDate=x;playerUrl=c;playerCheck=/-1/1" << 0 << true << "";
    // A download that arrives whole but cannot be parsed still emits the success signal; the base
    // values stay and the warning gives the position.
    QTest::newRow("malformed from the start") << "http" << "files/" << QByteArray("<r><osx><Player></osx>")
        << "" << 0 << true << "line 1, column";
    QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    for (int i = 1; i < 10; ++i) bomb += "<!ENTITY " + QByteArray(1, char('a' + i)) + " \"" + QByteArray(10, '&') + "\">";
    // Each "&" was a placeholder for a reference to entity a, so b to j each hold ten of them. The
    // text with &j; is added after this step, because the replacement would change that reference
    // too.
    bomb.replace("&", "&a;");
    bomb += "]><r><osx><Player><e product=\"Brivo Vidlet Player\" version=\"&j;\"><f url=\"x\"/></e></Player></osx></r>";
    // The declaration alone is enough for refusal: the base values stay although the player entry
    // after it is well formed.
    QTest::newRow("a document type declaration") << "http" << "files/" << bomb << "" << 0 << true << "document type";
    QByteArray big = "<r><osx><Player><e product=\"Brivo Vidlet Player\" version=\"9.9\"><f url=\"x\"/></e></Player>";
    // 2 << 20 is 2097152 spaces, twice the 1048576 bytes named in the expected warning. The player
    // entry comes before the padding, so a manager that parsed the beginning would show version
    // 9.9 and fail the row.
    big += QByteArray(2 << 20, ' ') + "</osx></r>";
    QTest::newRow("a description of 2 MB") << "http" << "files/" << big << "" << 0 << false << "1048576";
    // Without an announced length the limit can only be noticed from the bytes as they arrive.
    QTest::newRow("the same without a length") << "http" << "nolength/" << big << "" << 0 << false << "1048576";
    QTest::newRow("HTTP 404") << "http" << "status/404/" << QByteArray(newer) << "" << 0 << false << "";
    QTest::newRow("a redirect is not followed") << "http" << "redirect/1/" << QByteArray(newer) << "" << 0 << false << "HTTP status 302";
    // Replies without the description.
    for (const char *status : {"300", "304", "204"}) {
        // None of these may pass for a description, not even 204, which belongs to the success
        // range.
        QTest::newRow(qPrintable(QStringLiteral("HTTP %1").arg(QLatin1String(status)))) << "http"
            << QStringLiteral("status/%1/").arg(QLatin1String(status)) << QByteArray(newer) << "" << 0 << false
            << QStringLiteral("HTTP status %1").arg(QLatin1String(status));
    }
    QTest::newRow("a certificate of another CA") << "other" << "files/" << QByteArray(newer) << "" << 0 << false << "";
}

// Fetches the base description, lays the row's pairs over the values read back, fetches the row's
// description with the same manager and compares everything. Values that a row does not name are
// therefore checked for staying as they were.
void TestZebUpdateManager::fetch() {
    QFETCH(QString, server);
    QFETCH(QString, path);
    QFETCH(QByteArray, description);
    QFETCH(QString, expected);
    QFETCH(int, updateIsNeed);
    QFETCH(bool, succeeds);
    QFETCH(QString, logged);
    zeb::uitest::UpdateTestServer &served = server == QLatin1String("http") ? *m_http : server == QLatin1String("https") ? *m_https : *m_otherCa;

    ZebUpdateManager manager;
    // The base always comes over plain HTTP, also for the other servers' rows. It is put again for
    // each row because the HTTP rows overwrite the same file below.
    QVERIFY(m_http->put(QStringLiteral("updateTVPlayer.xml"), kBase));
    QVERIFY(fetchOnce(manager, m_http->url(QStringLiteral("files/"))));
    QMap<QString, QString> values = valuesOf(manager);
    // fetchOnce is also true after a failed fetch. Without this check a lost base would leave
    // empty values, and the rows that expect no change would compare nothing with nothing.
    QCOMPARE(values.value("newPlayer"), QStringLiteral("0.0.9"));
    QStringList urlKeys;
    for (const QString &pair : expected.split(';', Qt::SkipEmptyParts)) {
        // Splits at the first "=" only, so a value may contain further ones. "playerUrl" and
        // "stickUrl" do not begin with "url" and are not taken for load sequence keys.
        const int at = pair.indexOf('=');
        values[pair.left(at)] = pair.mid(at + 1);
        if (pair.startsWith(QLatin1String("url"))) urlKeys << pair.left(at);
    }

    QVERIFY(served.put(QStringLiteral("updateTVPlayer.xml"), description));
    // Must come before the fetch. Qt Test also fails the row if the announced warning never
    // appears, so this is a check and not just a filter.
    if (!logged.isEmpty()) QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(logged)));
    // Made after the base fetch, so the counts belong to the row's own fetch.
    QSignalSpy need(&manager, &ZebUpdateManager::UpdateIsNeed);
    QSignalSpy succeeded(&manager, &ZebUpdateManager::DownloadConfigFileSucceedSig);
    QSignalSpy failed(&manager, &ZebUpdateManager::DownloadConfigFileErrorSig);
    QVERIFY(fetchOnce(manager, served.url(path)));
    QCOMPARE(need.count(), updateIsNeed);
    QCOMPARE(succeeded.count(), succeeds ? 1 : 0);
    QCOMPARE(failed.count(), succeeds ? 0 : 1);
    if (!succeeds) QCOMPARE(failed.first().first().toString(), QStringLiteral("Internet abnormal"));
    QVERIFY(!manager.IsDownloading());
    // A timer left running would later tick for a fetch that has already ended.
    QVERIFY(!manager.m_stallTimer.isActive());
    const QMap<QString, QString> now = valuesOf(manager, urlKeys);
    // The key is part of both sides, so a mismatch names the value it is about.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) QCOMPARE(it.key() + '=' + now.value(it.key()), it.key() + '=' + it.value());
    // The player's date is also kept as a preference. After a failed or refused fetch it must
    // still be the base's 2017/01/01.
    QCOMPARE(infoPreference("PLAYERUPDATEAVAILABLETIME_Software_update"), values.value("playerDate"));
}

// Calls the timer's slot by hand instead of waiting out two intervals of 30 seconds.
void TestZebUpdateManager::stalledFetch() {
    QVERIFY(m_http->put(QStringLiteral("updateTVPlayer.xml"), QByteArray(kBase) + QByteArray(4096, ' ')));
    ZebUpdateManager manager;
    ZebPlayerManager::GetInstance()->SetTestServer(m_http->url(QStringLiteral("stall/100/")));
    QSignalSpy failed(&manager, &ZebUpdateManager::DownloadConfigFileErrorSig);
    manager.DownloadConfigFile();
    QCOMPARE(manager.m_stallTimer.interval(), ZebUpdateManager::kStallMs);
    QVERIFY(manager.m_stallTimer.isActive());
    // The ticks must not start before all 100 bytes are in; a late byte would count as progress at
    // the second tick and keep the fetch alive.
    QVERIFY(zeb::uitest::waitFor([&] { return manager.m_bytesReceived == 100; }, 10000));
    // The first tick sees the bytes that came since the start; the second sees none.
    manager.downloadTimeOut();
    QVERIFY(manager.IsDownloading());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no byte for 30000 ms")));
    manager.downloadTimeOut();
    QVERIFY(zeb::uitest::waitFor([&] { return failed.count() == 1; }, 5000));
    // The 100 bytes that did arrive must not leave a version behind.
    QCOMPARE(manager.GetNewPlayerVersion(), QString());
}

// Versions compare part by part as numbers, and missing parts count as 0, so 1.0.0 equals 1.0 and
// 1.02 beats 1.1 (2 over 1). If a part is empty or not a number, the whole strings are compared as
// text.
void TestZebUpdateManager::newerPlayer_data() {
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("running");
    QTest::addColumn<bool>("newer");
    QTest::newRow("2.0.5 over 2.0.4") << "2.0.5" << "2.0.4" << true;
    QTest::newRow("1.10 over 1.9") << "1.10" << "1.9" << true;
    QTest::newRow("1.9 over 1.10") << "1.9" << "1.10" << false;
    QTest::newRow("2.0 over 10.0") << "2.0" << "10.0" << false;
    QTest::newRow("10.0 over 9.9.9") << "10.0" << "9.9.9" << true;
    QTest::newRow("1.0.0 over 1.0") << "1.0.0" << "1.0" << false;
    QTest::newRow("1.0.1 over 1.0") << "1.0.1" << "1.0" << true;
    QTest::newRow("1.02 over 1.1") << "1.02" << "1.1" << true;
    // Neither second part fits in 64 bits, so a conversion to an integer type would fail here;
    // text order would put the 9s first.
    QTest::newRow("parts beyond 64 bits") << "1.100000000000000000000" << "1.99999999999999999999" << true;
    // As text "2" sorts after "1", so the offer counts as newer, the opposite of the "2.0 over
    // 10.0" row.
    QTest::newRow("not only numbers: text order") << "2.0b" << "10.0" << true;
    QTest::newRow("an empty part: text order") << "1..2" << "1.10" << false;
    QTest::newRow("equal") << "1.0" << "1.0" << false;
    QTest::newRow("1.0.3 over 1.0.2") << "1.0.3" << "1.0.2" << true;
    QTest::newRow("nothing offered") << "" << "1.0" << false;
    // Needs a rule of its own, since text order would place "2.0" above an empty string.
    QTest::newRow("no running version") << "2.0" << "" << false;
}

void TestZebUpdateManager::newerPlayer() {
    QFETCH(QString, offered);
    QFETCH(QString, running);
    QFETCH(bool, newer);
    QCOMPARE(ZebUpdateManager::IsNewerPlayer(offered, running), newer);
}

void TestZebUpdateManager::stickAddressByKey() {
    ZebUpdateManager manager;
    // Starts at 1 so that the zeros below prove that the call writes all five, even when nothing
    // was fetched.
    int model[5] = {1, 1, 1, 1, 1};
    manager.GetStickModelInfo(&model[0], &model[1], &model[2], &model[3], &model[4]);
    QCOMPARE(QList<int>(model, model + 5), QList<int>({0, 0, 0, 0, 0}));
    QVERIFY(m_http->put(QStringLiteral("updateTVPlayer.xml"),
                        "<r><osx><Stick><s product=\"Dongle\"><v load_sequence=\"10\" url=\"ten\"/>"
                        "<v load_sequence=\"2\" url=\"two\"/></s></Stick></osx></r>"));
    QVERIFY(fetchOnce(manager, m_http->url(QStringLiteral("files/"))));
    QCOMPARE(manager.GetStickUrlByLoadSequence(QStringLiteral("10")), QStringLiteral("ten"));
    // The stick's key is written in hexadecimal: "a" finds nothing and gives the last variant's.
    QCOMPARE(manager.GetStickUrlByLoadSequence(QStringLiteral("a")), QStringLiteral("two"));
    // The last variant in document order counts, not the one with the highest load sequence, 10.
    QCOMPARE(manager.GetStickUrl(), QStringLiteral("two"));
}

// The classes with Q_OBJECT stand in this source file, so the moc output has to be included at its
// end.
ZEB_QTEST_MAIN(TestZebUpdateManager)
#include "tst_zebupdatemanager.moc"
