// The file downloader against a python3 server on 127.0.0.1, over HTTP and over HTTPS with a test
// CA (ZEB_UPDATE_CA_FILE), in one table: the right file, changed, cut short, stalled, redirected
// elsewhere or too often, unsafe names, refused sizes and a certificate of another CA. On every
// failure nothing new lies outside "Download", no ".part" is left and the log names the reason.

#include <QDirIterator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <openssl/sha.h>

#include "filedigest.h"
#include "tst_zebplayer_support.h"
#include "update_test_server.h"
#include "zeb_uitest.h"
#include "zebnetworkmanager.h"
#include "zebplayermanager.h"

namespace {

// Runs ZebNetWorkManager against three local servers and checks its signals, the log and the files
// on disk. initTestCase makes two sets of certificates, names the first CA as the trusted one,
// starts the servers and puts the same files on each; later tests share those servers and
// m_content, while each transfer gets a new downloader. download() covers the table of outcomes.
// The stall and cancel tests call the timeout slots directly instead of waiting, and read
// m_stallTimer and m_bytesReceived, so this class needs access to those members.
constexpr int kFileBytes = 3 << 20;
// An upper bound for a wait, twice the 30000 ms named in the stall message.
constexpr int kWaitMs = 60000;

QByteArray fileContent() {
    QByteArray bytes(kFileBytes, Qt::Uninitialized);
    // The content is the same on each run: byte 0 is 0, and byte 1 is 7919 >> 3 = 989, whose low
    // eight bits are 221. The product exceeds 32 bits towards the end of the 3145728 bytes, which
    // is why it is unsigned: it wraps, where a signed one would be undefined.
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((static_cast<unsigned>(i) * 7919u) >> 3);
    return bytes;
}

// Computed with OpenSSL directly, so verifyFile can hold FileDigest against an independent result.
// The digest is 32 raw bytes, not hexadecimal text.
QByteArray sha256(const QByteArray &bytes) {
    QByteArray digest(SHA256_DIGEST_LENGTH, '\0');
    SHA256(reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<size_t>(bytes.size()),
           reinterpret_cast<unsigned char *>(digest.data()));
    return digest;
}

// Every file and folder under the data folder, "Download" apart, with its size.
QStringList treeOutsideDownload() {
    const QString root = QDir::fromNativeSeparators(ZebPlayerManager::GetInstance()->GetDataPath());
    QStringList found;
    // Hidden entries are listed too, so a stray dot file would show up in the comparison.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // An entry reads like "folder/name:12". The size is part of it, so a file that grew or
        // shrank counts as a change.
        if (!relative.startsWith(QLatin1String("Download"))) found << relative + ':' + QString::number(it.fileInfo().size());
    }
    // QDirIterator promises no order; sorting makes the lists from before and after comparable.
    found.sort();
    return found;
}

// A "Download" folder that does not exist gives an empty list, the same as one without parts.
QStringList partFiles() { return QDir(ZebNetWorkManager::DownloadFolder()).entryList({QStringLiteral("*.part")}, QDir::Files); }

}  // namespace

class TestZebNetWorkManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void download_data();
    void download();
    void stall();
    void cancelWhileTrickling_data();
    void cancelWhileTrickling();
    void fileNames_data();
    void fileNames();
    void verifyFile();
    void progressCountsAgainstSize_data();
    void progressCountsAgainstSize();
    void timeOutWithoutTransfer();

private:
    zeb::uitest::UpdateTestServer &server(const QString &name) const {
        // A name other than "http" and "https", such as the table's "other", selects the server
        // with the second CA's certificate. The servers exist only once initTestCase has run.
        return name == QLatin1String("http") ? *m_http : name == QLatin1String("https") ? *m_https : *m_otherCa;
    }

    QByteArray m_content;
    std::unique_ptr<zeb::uitest::UpdateTestServer> m_http;
    std::unique_ptr<zeb::uitest::UpdateTestServer> m_https;
    std::unique_ptr<zeb::uitest::UpdateTestServer> m_otherCa;
};

void TestZebNetWorkManager::initTestCase() {
    QVERIFY(zeb::uitest::installBuiltBundle());
    ZebPlayerManager::GetInstance()->Init();
    const QString home = zeb::uitest::homePath();
    const QString certificates = home + QStringLiteral("/certificates");
    QVERIFY(zeb::uitest::makeTestCertificates(certificates));
    // The prefix keeps this second set apart from the first in the same folder. Only the first
    // set's ca.pem is named as trusted below, so m_otherCa must be refused.
    QVERIFY(zeb::uitest::makeTestCertificates(certificates, QStringLiteral("other-")));
    qputenv("ZEB_UPDATE_CA_FILE", QFile::encodeName(certificates + QStringLiteral("/ca.pem")));
    // Also on 127.0.0.2, where a redirect that left this host would be seen.
    m_http = std::make_unique<zeb::uitest::UpdateTestServer>(home + QStringLiteral("/served-http"), QString(), QString(), true);
    m_https = std::make_unique<zeb::uitest::UpdateTestServer>(home + QStringLiteral("/served-https"), certificates);
    m_otherCa = std::make_unique<zeb::uitest::UpdateTestServer>(home + QStringLiteral("/served-other"), certificates,
                                                                 QStringLiteral("other-"));
    QVERIFY(m_http->ok() && m_https->ok() && m_otherCa->ok());
    m_content = fileContent();
    for (auto *s : {m_http.get(), m_https.get(), m_otherCa.get()}) {
        QVERIFY(s->put(QStringLiteral("image.bin"), m_content));
        QByteArray changed = m_content;
        // Flips the lowest bit of the byte at 1572864. The length stays the same, so the size
        // check cannot notice it and the digest has to.
        changed[kFileBytes / 2] = static_cast<char>(changed[kFileBytes / 2] ^ 1);
        QVERIFY(s->put(QStringLiteral("changed.bin"), changed));
        QVERIFY(s->put(QStringLiteral("empty.bin"), QByteArray()));
    }
}

void TestZebNetWorkManager::download_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("path");
    // -1: no size in the description; -2: the file's own size.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("withDigest");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("succeeds");
    // The reason the log names; "no request" when the server must see nothing.
    QTest::addColumn<QString>("reason");

    // Used by the rows that do not test a limit of their own.
    const qint64 limit = ZebNetWorkManager::kDefaultSizeLimit;
    for (const char *s : {"http", "https"}) {
        const QString name = QLatin1String(s);
        QTest::newRow(qPrintable(name + ": the right file")) << name << "files/image.bin" << qint64(-2) << true << limit << true << "";
        QTest::newRow(qPrintable(name + ": one byte changed")) << name << "files/changed.bin" << qint64(-2) << true << limit << false << "sha256";
        QTest::newRow(qPrintable(name + ": cut short with its length")) << name << "short/1000000/image.bin" << qint64(-2) << true << limit << false << "size";
        QTest::newRow(qPrintable(name + ": cut short without a length")) << name << "shortnolen/1000000/image.bin" << qint64(-2) << true << limit << false << "size";
    }
    QTest::newRow("without size and digest") << "https" << "files/image.bin" << qint64(-1) << false << limit << true << "";
    // The header announces 100 bytes where the description says 3145728, and the log must name
    // that mismatch.
    QTest::newRow("a length header other than the size") << "http" << "length/100/image.bin" << qint64(-2) << true << limit << false << "announced";
    // With no length header there is nothing to compare beforehand, so the excess has to be
    // noticed while bytes are counted.
    QTest::newRow("more than the size") << "http" << "nolength/image.bin" << qint64(1000) << false << limit << false << "more than 1000 bytes";
    // No size is given here, so the limit of 1 << 20 = 1048576 bytes is the only bound on a file
    // three times as large.
    QTest::newRow("more than the limit") << "http" << "nolength/image.bin" << qint64(-1) << false << qint64(1 << 20) << false << "more than 1048576 bytes";
    QTest::newRow("five redirects") << "http" << "redirect/5/image.bin" << qint64(-2) << true << limit << true << "";
    // Together with the row above this fixes the boundary: a chain of five is followed, a sixth
    // redirect is refused.
    QTest::newRow("a chain of six") << "http" << "redirect/6/image.bin" << qint64(-2) << true << limit << false << "more than 5 redirects";
    // m_http listens on that address as well, so a followed redirect would be recorded there and
    // fail the request check at the end of download().
    QTest::newRow("a redirect to 127.0.0.2") << "http" << "redirect-to/127.0.0.2/image.bin" << qint64(-2) << true << limit << false << "redirect from";
    // Replies without the file, nothing in the description to tell them by.
    for (const char *status : {"300", "304", "204"}) {
        // Qt reports a network error for statuses from 400 up, not for these, so the downloader
        // has to look at the status itself.
        QTest::newRow(qPrintable(QStringLiteral("HTTP %1 without a size or digest").arg(QLatin1String(status))))
            << "http" << QStringLiteral("status/%1/image.bin").arg(QLatin1String(status)) << qint64(-1) << false << limit << false
            << QStringLiteral("HTTP status %1").arg(QLatin1String(status));
    }
    // An empty body is no installer and no firmware, whatever the description leaves unsaid.
    QTest::newRow("an empty body with its length") << "http" << "files/empty.bin" << qint64(-1) << false << limit << false << "no byte";
    QTest::newRow("an empty body, the connection closed") << "http" << "shortnolen/0/image.bin" << qint64(-1) << false << limit << false << "no byte";
    // With an empty reason, a warning with the downloader's prefix is enough, whatever its text.
    QTest::newRow("HTTP 404 with a body") << "http" << "status/404/image.bin" << qint64(-1) << false << limit << false << "";
    QTest::newRow("a certificate of another CA") << "other" << "files/image.bin" << qint64(-2) << true << limit << false << "";
    QTest::newRow("name ../x") << "http" << "files/../x" << qint64(-1) << false << limit << false << "no request";
    QTest::newRow("name %2e%2e") << "http" << "files/%2e%2e" << qint64(-1) << false << limit << false << "no request";
    QTest::newRow("name /") << "http" << "files/" << qint64(-1) << false << limit << false << "no request";
    // One more than 2147483647, the largest signed 32-bit value; it must be turned down before the
    // server is asked.
    QTest::newRow("size 2147483648") << "http" << "files/image.bin" << qint64(2147483648) << false << limit << false << "no request";
    // The limit is 65535 * 4096 = 268431360 bytes and the size is one byte above it, so the
    // refusal must come from the description alone.
    QTest::newRow("a firmware over 65535 blocks") << "http" << "files/image.bin" << qint64(65535) * 4096 + 1 << false
                                                   << qint64(65535) * 4096 << false << "no request";
}

// Runs one row: clears the folder, records the state before, downloads, then compares signals,
// files and requests with what the row expects.
void TestZebNetWorkManager::download() {
    QFETCH(QString, server);
    QFETCH(QString, path);
    QFETCH(qint64, size);
    QFETCH(bool, withDigest);
    QFETCH(qint64, limit);
    QFETCH(bool, succeeds);
    QFETCH(QString, reason);
    zeb::uitest::UpdateTestServer &served = this->server(server);
    // Removes the previous row's files, so a file found afterwards was written by this transfer.
    QDir(ZebNetWorkManager::DownloadFolder()).removeRecursively();
    const QStringList before = treeOutsideDownload();
    // The server's list grows over all rows; this count marks where the current row's requests
    // begin.
    const int requestsBefore = served.requests().size();

    UpdateFileCheck check;
    // -2 becomes 3145728, the real size, while -1 is passed on and means that the size is unknown.
    check.size = size == -2 ? m_content.size() : size;
    if (withDigest) check.sha256 = sha256(m_content);
    ZebNetWorkManager downloader;
    // Both spies are connected before downloadFile, so a refusal reported during the call is
    // counted.
    QSignalSpy succeeded(&downloader, &ZebNetWorkManager::DownLoadSucceed);
    QSignalSpy failed(&downloader, &ZebNetWorkManager::DownLoadError);
    // QtTest fails a test whose announced message never arrives, which makes the logged reason
    // part of the check. "no request" is a marker of this table and not log text, so it is
    // replaced by an empty pattern.
    if (!succeeds) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("update download: .*") +
                                                              QRegularExpression::escape(reason == "no request" ? QString() : reason)));
    }
    // A recognisable value, to show that a refused download leaves the caller's string alone.
    QString saved = QStringLiteral("unchanged");
    downloader.downloadFile(served.url(path), saved, check, limit);
    // Waits for a signal and for the transfer to be over, so the files are not examined while it
    // is still active.
    QVERIFY(zeb::uitest::waitFor([&] { return succeeded.count() + failed.count() > 0 && !downloader.IsDownloading(); }, kWaitMs));
    // Leaves time for a surplus signal, which the exact counts below would then reveal.
    QTest::qWait(50);
    QCOMPARE(succeeded.count(), succeeds ? 1 : 0);
    QCOMPARE(failed.count() > 0, !succeeds);
    if (succeeds) {
        QCOMPARE(saved, ZebNetWorkManager::DownloadFolder() + QStringLiteral("image.bin"));
        QCOMPARE(zeb::uitest::readFile(saved), m_content);
    } else {
        // The signal carries the same text for each failing row; only the log tells the reasons
        // apart.
        QCOMPARE(failed.first().first().toString(), QStringLiteral("Internet abnormal"));
        if (reason == QLatin1String("no request")) {
            QCOMPARE(saved, QStringLiteral("unchanged"));
            QCOMPARE(served.requests().size(), requestsBefore);
        }
        QVERIFY(!QFileInfo::exists(ZebNetWorkManager::DownloadFolder() + QStringLiteral("image.bin")));
        QVERIFY(!QFileInfo::exists(ZebNetWorkManager::DownloadFolder() + QStringLiteral("empty.bin")));
        QVERIFY(!QFileInfo::exists(ZebNetWorkManager::DownloadFolder() + QStringLiteral("changed.bin")));
    }
    QCOMPARE(partFiles(), QStringList());
    QCOMPARE(treeOutsideDownload(), before);
    for (const QString &request : served.requests().mid(requestsBefore)) {
        QVERIFY2(request.startsWith(QLatin1String("GET 127.0.0.1 ")), qPrintable(request));
    }
}

// The server sends 1048576 bytes and then goes quiet. The test plays the stall timer's ticks by
// calling downloadTimeOut() itself, which saves waiting for the real interval.
void TestZebNetWorkManager::stall() {
    ZebNetWorkManager downloader;
    QSignalSpy failed(&downloader, &ZebNetWorkManager::DownLoadError);
    UpdateFileCheck check;
    check.size = m_content.size();
    QString saved;
    downloader.downloadFile(m_http->url(QStringLiteral("stall/1048576/image.bin")), saved, check);
    QCOMPARE(downloader.m_stallTimer.interval(), ZebNetWorkManager::kStallMs);
    QVERIFY(downloader.m_stallTimer.isActive());
    // Waits for the whole megabyte, so that no byte arrives between the two ticks below.
    QVERIFY(zeb::uitest::waitFor([&] { return downloader.m_bytesReceived == 1048576; }, kWaitMs));
    // Ticks of the stall timer: the first after the megabyte sees new bytes, the next sees none.
    downloader.downloadTimeOut();
    QVERIFY(downloader.IsDownloading());
    QCOMPARE(failed.count(), 0);
    // Announced before the second tick, since that call may log at once.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no byte for 30000 ms")));
    downloader.downloadTimeOut();
    QVERIFY(zeb::uitest::waitFor([&] { return failed.count() > 0; }, 5000));
    QVERIFY(!downloader.IsDownloading());
    QCOMPARE(partFiles(), QStringList());
}

void TestZebNetWorkManager::cancelWhileTrickling_data() {
    QTest::addColumn<bool>("destroy");
    QTest::newRow("the window's cancel") << false;
    QTest::newRow("the window closed") << true;
}

// A server trickling bytes never trips the stall check: the window's cancel, or its close, ends the
// transfer at once, with its part, and nothing reports a finished file later.
void TestZebNetWorkManager::cancelWhileTrickling() {
    QFETCH(bool, destroy);
    // Held by pointer so that one row can destroy the downloader in mid-transfer. The spies keep
    // their counts after the sender is gone.
    auto downloader = std::make_unique<ZebNetWorkManager>();
    QSignalSpy succeeded(downloader.get(), &ZebNetWorkManager::DownLoadSucceed);
    QSignalSpy failed(downloader.get(), &ZebNetWorkManager::DownLoadError);
    UpdateFileCheck check;
    check.size = m_content.size();
    QString saved;
    downloader->downloadFile(m_http->url(QStringLiteral("paced/65536/image.bin")), saved, check);
    // A first byte shows that the transfer is under way, so the cancel meets an open part file and
    // not a request still being set up.
    QVERIFY(zeb::uitest::waitFor([&] { return downloader->m_bytesReceived > 0; }, kWaitMs));
    QCOMPARE(partFiles(), QStringList({QStringLiteral("image.bin.part")}));
    if (destroy) {
        downloader.reset();
    } else {
        // Announced only in this branch, because an announced message that never comes fails the
        // test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("update download: .*")));
        downloader->timeOutSlot();
        QVERIFY(!downloader->IsDownloading());
        QVERIFY(zeb::uitest::waitFor([&] { return failed.count() > 0; }, kWaitMs));
    }
    QCOMPARE(partFiles(), QStringList());
    // Gives a late success signal time to arrive before its absence is checked.
    QTest::qWait(300);
    QCOMPARE(succeeded.count(), 0);
    QVERIFY(!QFileInfo::exists(saved));
}

// An empty expected name means that the address is refused.
void TestZebNetWorkManager::fileNames_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::newRow("a plain name, query and fragment left out") << "https://h/a/setup.pkg?x=1#y" << "setup.pkg";
    QTest::newRow("decoded") << "https://h/a/my%20setup.pkg" << "my setup.pkg";
    QTest::newRow("../x") << "https://h/a/../x" << "";
    QTest::newRow("%2e%2e") << "https://h/a/%2e%2e" << "";
    // The path is split before it is decoded: "..%2Fx" is a single segment that decodes to "../x",
    // so the separator has to be looked for after decoding. The next row does the same with a
    // backslash.
    QTest::newRow("a separator inside") << "https://h/a/..%2Fx" << "";
    QTest::newRow("a backslash inside") << "https://h/a/b%5Cc" << "";
    QTest::newRow("the folder itself") << "https://h/a/" << "";
    QTest::newRow("a leading dot") << "https://h/.bashrc" << "";
    QTest::newRow("a control character") << "https://h/a%0Ab" << "";
    QTest::newRow("no path") << "https://h" << "";
}

void TestZebNetWorkManager::fileNames() {
    QFETCH(QString, address);
    QFETCH(QString, name);
    QCOMPARE(ZebNetWorkManager::FileNameFor(address), name);
}

// VerifyFile returns an empty string for a good file and otherwise a reason, of which only the
// telling word is compared.
void TestZebNetWorkManager::verifyFile() {
    const QString path = zeb::uitest::homePath() + QStringLiteral("/verify.bin");
    QVERIFY(zeb::uitest::writeFile(path, m_content));
    UpdateFileCheck check;
    check.size = m_content.size();
    check.sha256 = sha256(m_content);
    QCOMPARE(ZebNetWorkManager::VerifyFile(path, check, ZebNetWorkManager::kDefaultSizeLimit), QString());
    QByteArray digest;
    qint64 size = 0;
    QVERIFY(FileDigest::OfFile(path, digest, size));
    QCOMPARE(digest, check.sha256);
    // Size and digest still match here, so only the limit of 1000 bytes can be the reason.
    QVERIFY(ZebNetWorkManager::VerifyFile(path, check, 1000).contains(QLatin1String("limit")));
    QByteArray changed = m_content;
    // Byte 7 was (7 * 7919) >> 3 = 6929, in eight bits 17, so "x" (120) really changes it while
    // the length stays the same.
    changed[7] = 'x';
    QVERIFY(zeb::uitest::writeFile(path, changed));
    QVERIFY(ZebNetWorkManager::VerifyFile(path, check, ZebNetWorkManager::kDefaultSizeLimit).contains(QLatin1String("sha256")));
    // An empty description asks for neither size nor digest, yet a missing file must still be an
    // error.
    QVERIFY(!ZebNetWorkManager::VerifyFile(path + "-missing", {}, ZebNetWorkManager::kDefaultSizeLimit).isEmpty());
}

// The total for the percentage comes from the description or from the length header, and the rows
// cover each alone and both together.
void TestZebNetWorkManager::progressCountsAgainstSize_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("withSize");
    QTest::newRow("the description's size, no length header") << "nolength/image.bin" << true;
    QTest::newRow("the length header, no size") << "files/image.bin" << false;
    QTest::newRow("paced: the size and the length header") << "paced/4194304/image.bin" << true;
}

void TestZebNetWorkManager::progressCountsAgainstSize() {
    QFETCH(QString, path);
    QFETCH(bool, withSize);
    ZebNetWorkManager downloader;
    QSignalSpy progress(&downloader, &ZebNetWorkManager::DownLoadProgress);
    UpdateFileCheck check;
    if (withSize) check.size = m_content.size();
    QString saved;
    downloader.downloadFile(m_http->url(path), saved, check);
    QSignalSpy succeeded(&downloader, &ZebNetWorkManager::DownLoadSucceed);
    QVERIFY(zeb::uitest::waitFor([&] { return succeeded.count() == 1; }, kWaitMs));
    QVERIFY(!progress.isEmpty());
    // Each percent once, rising, ending at 100.
    int last = -1;
    for (const QList<QVariant> &notice : progress) {
        // Strictly greater, so a repeated percent fails as well as a falling one; starting from -1
        // lets a first notice of 0 pass.
        QVERIFY2(notice.first().toInt() > last, qPrintable(QStringLiteral("%1 after %2").arg(notice.first().toInt()).arg(last)));
        last = notice.first().toInt();
    }
    QCOMPARE(last, 100);
}

// Both slots must do nothing when no transfer is running: no failure signal and no change of
// state.
void TestZebNetWorkManager::timeOutWithoutTransfer() {
    ZebNetWorkManager downloader;
    QSignalSpy failed(&downloader, &ZebNetWorkManager::DownLoadError);
    downloader.timeOutSlot();
    downloader.downloadTimeOut();
    QVERIFY(!downloader.IsDownloading());
    // Lets a queued signal arrive, so that the count of zero means something.
    QTest::qWait(20);
    QCOMPARE(failed.count(), 0);
}

ZEB_QTEST_MAIN(TestZebNetWorkManager)
#include "tst_zebnetworkmanager.moc"
