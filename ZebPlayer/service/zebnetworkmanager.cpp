/*
 * Downloads one update file at a time and lets it take its final name only after the size and
 * digest checks pass. downloadFile refuses bad input, opens a ".part" file and starts a request;
 * httpReadyRead then writes and hashes each chunk as it comes. httpFinished follows a redirect or
 * judges the result, and Finish renames or removes the part and reports the outcome. The member
 * state belongs to the current transfer and Cleanup resets it, while a repeating timer cuts a
 * transfer that has stopped moving.
 */
#include "zebnetworkmanager.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>

#include "updatetransport.h"
#include "zebplayermanager.h"

namespace {

const char kPartSuffix[] = ".part";
constexpr int kFirstRedirectStatus = 300;
constexpr int kLastRedirectStatus = 399;

bool hasControlCharacter(const QString &text) {
    for (QChar c : text) {
        // The category test also catches the control characters from 0x80 to 0x9f, which the two
        // comparisons miss.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control) return true;
    }
    return false;
}

}  // namespace

ZebNetWorkManager::ZebNetWorkManager(QObject *parent) : QObject(parent) {
    connect(&m_stallTimer, &QTimer::timeout, this, &ZebNetWorkManager::downloadTimeOut);
}

ZebNetWorkManager::~ZebNetWorkManager() {
    // Disconnected first, so that deleting the manager and its reply cannot call slots of an
    // object being destroyed.
    if (m_reply) m_reply->disconnect(this);
    delete m_manager;
    // An open file here means an unfinished transfer, so its part is removed.
    if (m_file) {
        m_file->close();
        QFile::remove(m_partPath);
    }
}

QString ZebNetWorkManager::DownloadFolder() {
    // No separator is added, so the data path must already end in one.
    return QDir::fromNativeSeparators(ZebPlayerManager::GetInstance()->GetDataPath()) + QStringLiteral("Download/");
}

QString ZebNetWorkManager::FileNameFor(const QString &address) {
    const QUrl url(address, QUrl::TolerantMode);
    // The path is split while still encoded, so an encoded slash stays inside its segment:
    // "a%2Fb.bin" decodes to "a/b.bin" and is refused below instead of passing as "b.bin". A path
    // ending in a slash has an empty last segment and is refused too.
    const QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
        if (decoded == QLatin1String(".") || decoded == QLatin1String("..")) return QString();
    }
    const QString name = QUrl::fromPercentEncoding(segments.last().toUtf8());
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || hasControlCharacter(name)) {
        return QString();
    }
    return name;
}

// Applies the description's rules to a file already on disk and returns the reason it fails, or an
// empty string. A size of -1 or an empty digest skips that comparison, but the size limit still
// holds.
QString ZebNetWorkManager::VerifyFile(const QString &path, const UpdateFileCheck &check, qint64 sizeLimit) {
    if (check.malformed) return QStringLiteral("the description's size or digest is malformed");
    if (check.size > sizeLimit) return QStringLiteral("size %1 over the limit %2").arg(check.size).arg(sizeLimit);
    QByteArray digest;
    qint64 size = 0;
    if (!FileDigest::OfFile(path, digest, size)) return QStringLiteral("%1 cannot be read").arg(path);
    if (size > sizeLimit) return QStringLiteral("size %1 over the limit %2").arg(size).arg(sizeLimit);
    if (check.size >= 0 && size != check.size) {
        return QStringLiteral("size %1, the description says %2").arg(size).arg(check.size);
    }
    if (!check.sha256.isEmpty() && digest != check.sha256) {
        return QStringLiteral("sha256 %1, the description says %2")
            .arg(QString::fromLatin1(digest.toHex()), QString::fromLatin1(check.sha256.toHex()));
    }
    return QString();
}

void ZebNetWorkManager::downloadFile(const QString &address, QString &savedPath, const UpdateFileCheck &check,
                                     qint64 sizeLimit) {
    // The caller aborts a running transfer first; one left running is cut here, with its part.
    if (m_reply) {
        // abort() emits finished; without the disconnect, httpFinished would report the old
        // transfer's failure as if it were the new one's.
        m_reply->disconnect(this);
        m_reply->abort();
    }
    // Noted before Cleanup drops m_file; m_partPath still names the old part until it is set again
    // below.
    const bool partOpen = m_file != nullptr;
    Cleanup();
    if (partOpen) QFile::remove(m_partPath);
    m_url = m_firstUrl = QUrl(address, QUrl::TolerantMode);
    m_check = check;
    m_sizeLimit = sizeLimit;
    m_redirects = 0;
    const QString refused = UpdateTransport::RefusedAddress(m_url);
    if (!refused.isEmpty()) return RefuseLater(QStringLiteral("%1 refused: %2").arg(address, refused));
    const QString name = FileNameFor(address);
    if (name.isEmpty()) return RefuseLater(QStringLiteral("%1 names no usable file").arg(address));
    if (check.malformed) return RefuseLater(QStringLiteral("%1: the description's size or digest is malformed").arg(address));
    if (check.size > sizeLimit) {
        return RefuseLater(QStringLiteral("%1: size %2 over the limit %3").arg(address).arg(check.size).arg(sizeLimit));
    }
    const QString folder = DownloadFolder();
    QDir().mkpath(folder);
    m_finalPath = folder + name;
    m_partPath = m_finalPath + QLatin1String(kPartSuffix);
    QFile::remove(m_partPath);
    m_file = std::make_unique<QFile>(m_partPath);
    if (!m_file->open(QIODevice::WriteOnly)) {
        const QString reason = tr("Unable to save the file %1: %2.").arg(m_partPath, m_file->errorString());
        m_file.reset();
        return RefuseLater(reason);
    }
    m_digest.Reset();
    startRequest(m_url);
    // Set only once a request is under way; a refusal leaves the caller's string as it was. The
    // path holds the new file only after DownLoadSucceed.
    savedPath = m_finalPath;
}

void ZebNetWorkManager::RefuseLater(const QString &reason) {
    qWarning("update download: %s", qUtf8Printable(reason));
    // Emitted from the event loop, so the caller gets the error after downloadFile has returned,
    // as with a failure on the network. With this object as context, the notice is dropped if the
    // object is gone by then.
    QTimer::singleShot(0, this, [this] { emit DownLoadError(tr("Internet abnormal")); });
}

void ZebNetWorkManager::startRequest(const QUrl &url) {
    // Each request, redirects included, gets a new manager. The old one is deleted later because
    // this may run inside a signal of its own reply.
    if (m_manager) m_manager->deleteLater();
    m_manager = new QNetworkAccessManager(this);
    m_reply = m_manager->get(UpdateTransport::Request(url));
    // Bounds what Qt holds in memory; the transfer goes on only as httpReadyRead drains the
    // buffer.
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::finished, this, &ZebNetWorkManager::httpFinished);
    connect(m_reply, &QNetworkReply::readyRead, this, &ZebNetWorkManager::httpReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &ZebNetWorkManager::updateDataReadProgress);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &ZebNetWorkManager::DownloadErrorSlot);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &ZebNetWorkManager::HeadersArrived);
    m_stallTimer.start(kStallMs);
}

bool ZebNetWorkManager::IsDownloading() const { return m_reply && m_reply->isRunning(); }

bool ZebNetWorkManager::IsRedirect() const {
    const int status = m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    return status >= kFirstRedirectStatus && status <= kLastRedirectStatus;
}

void ZebNetWorkManager::AbortFor(const QString &reason) {
    if (!IsDownloading()) return;
    // The first reason is kept for the log. abort() can run httpFinished before it returns, which
    // clears m_reply and m_file, so callers must not touch them afterwards.
    if (m_abortReason.isEmpty()) m_abortReason = reason;
    m_reply->abort();
}

void ZebNetWorkManager::HeadersArrived() {
    if (!m_reply || IsRedirect()) return;
    const QVariant header = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (!header.isValid()) return;
    const qint64 announced = header.toLongLong();
    m_announced = announced;
    // Stops a wrong file before its body is fetched: with 5000 described and 4999 announced, the
    // transfer ends here. Without the header, the counting in httpReadyRead does the work.
    if (m_check.size >= 0 && announced != m_check.size) {
        AbortFor(QStringLiteral("size %1 announced, the description says %2").arg(announced).arg(m_check.size));
    } else if (announced > m_sizeLimit) {
        AbortFor(QStringLiteral("size %1 announced, over the limit %2").arg(announced).arg(m_sizeLimit));
    }
}

void ZebNetWorkManager::httpReadyRead() {
    if (!m_reply || !m_file) return;
    // A redirect's own body is not the file.
    if (IsRedirect()) {
        // Read and dropped, so that it neither reaches the part file nor fills the limited read
        // buffer.
        m_reply->readAll();
        return;
    }
    while (m_reply && m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(kReadBufferBytes);
        if (chunk.isEmpty()) break;
        // Counted before writing, so the chunk that crosses the bound never reaches the disk: with
        // a bound of 10, chunks of 6 and 6 make 12 and the second is not written.
        m_written += chunk.size();
        const qint64 bound = m_check.size >= 0 ? m_check.size : m_sizeLimit;
        if (m_written > bound) {
            AbortFor(QStringLiteral("more than %1 bytes").arg(bound));
            return;
        }
        if (m_file->write(chunk) != chunk.size()) {
            AbortFor(QStringLiteral("%1: %2").arg(m_partPath, m_file->errorString()));
            return;
        }
        m_digest.Add(chunk.constData(), chunk.size());
        // Qt holds back progress notices that come within 100 ms of each other: the stall check
        // counts what was read.
        m_bytesReceived = qMax(m_bytesReceived, m_written);
    }
    // The bar moves with what was read and checked, not only at Qt's own notices.
    ReportPercent(m_written, m_check.size >= 0 ? m_check.size : m_announced);
}

void ZebNetWorkManager::ReportPercent(qint64 received, qint64 total) {
    if (total <= 0) return;
    const int percent = static_cast<int>(double(received) / double(total) * 100.0);
    // The percentage only rises within a request, and repeats are not emitted. It is cut, not
    // rounded: 999 of 1000 bytes gives 99.
    if (percent <= m_lastPercent) return;
    m_lastPercent = percent;
    emit DownLoadProgress(percent);
}

void ZebNetWorkManager::updateDataReadProgress(qlonglong bytesRead, qlonglong totalBytes) {
    // Counted before the redirect test, so a redirect's body also shows the stall check that data
    // is moving.
    m_bytesReceived = qMax(m_bytesReceived, bytesRead);
    if (IsRedirect()) return;
    ReportPercent(bytesRead, m_check.size >= 0 ? m_check.size : totalBytes);
    emit DownLoadProgressSig(bytesRead, totalBytes);
}

void ZebNetWorkManager::downloadTimeOut() {
    // Compares two ticks of the timer. If 4000 bytes came before the first tick, that tick only
    // records them; if the count is still 4000 at the next, the transfer is cut. With no byte at
    // all, the first tick cuts it.
    if (m_bytesReceived == m_lastSeen) {
        if (IsDownloading()) m_abortReason = QStringLiteral("no byte for %1 ms").arg(kStallMs);
        timeOutSlot();
    } else {
        m_lastSeen = m_bytesReceived;
    }
}

void ZebNetWorkManager::timeOutSlot() {
    // Qt refuses a second abort of a reply that is still in its first one.
    if (!IsDownloading() || m_aborting) return;
    m_aborting = true;
    m_reply->abort();
    m_aborting = false;
}

void ZebNetWorkManager::cancelDownload() {}

void ZebNetWorkManager::sslErrors(QNetworkReply *, QList<QSslError>) {}

// The reply ends by itself after its error: an abort from within its own error notice is refused by Qt.
void ZebNetWorkManager::DownloadErrorSlot(QNetworkReply::NetworkError) { emit DownLoadError(tr("Internet abnormal")); }

void ZebNetWorkManager::httpFinished() {
    if (!m_reply) return;
    if (m_file) m_file->flush();
    const QUrl target = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (m_reply->error() != QNetworkReply::NoError) {
        QString reason = !m_abortReason.isEmpty() ? m_abortReason : m_reply->errorString();
        if (m_check.size >= 0) reason += QStringLiteral(", size %1 of %2").arg(m_written).arg(m_check.size);
        return Finish(QStringLiteral("%1: %2").arg(m_reply->url().toDisplayString(), reason));
    }
    if (target.isValid() && !target.isEmpty()) {
        // A relative target is resolved against the current address, but the origin is compared
        // with the first one, so a chain of redirects cannot drift away from it.
        const QUrl next = m_url.resolved(target);
        if (++m_redirects > kMaxRedirects) return Finish(QStringLiteral("more than %1 redirects").arg(kMaxRedirects));
        if (!UpdateTransport::SameOrigin(m_firstUrl, next)) {
            return Finish(QStringLiteral("redirect from %1 to %2 refused").arg(m_firstUrl.toDisplayString(), next.toDisplayString()));
        }
        m_url = next;
        m_reply->disconnect(this);
        m_reply->deleteLater();
        // resize does not move the write position, so seek is needed as well. The file keeps the
        // name taken from the first address, whatever the redirect's target is called.
        m_file->resize(0);
        m_file->seek(0);
        m_written = 0;
        m_announced = -1;
        m_lastPercent = -1;
        m_digest.Reset();
        return startRequest(next);
    }
    // A 3xx that leads nowhere, 204 and 205 carry no file: their empty "file" is no download.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!UpdateTransport::CarriesContent(status)) {
        return Finish(QStringLiteral("%1: HTTP status %2 carries no file").arg(m_reply->url().toDisplayString()).arg(status));
    }
    const qint64 written = m_written;
    // No installer and no firmware is empty: an empty body means the server had nothing to send.
    if (written == 0) {
        return Finish(QStringLiteral("%1: no byte of the file came").arg(m_reply->url().toDisplayString()));
    }
    if (m_check.size >= 0 && written != m_check.size) {
        return Finish(QStringLiteral("size %1, the description says %2").arg(written).arg(m_check.size));
    }
    const QByteArray digest = m_digest.Result();
    if (!m_check.sha256.isEmpty() && digest != m_check.sha256) {
        return Finish(QStringLiteral("sha256 %1, the description says %2")
                          .arg(QString::fromLatin1(digest.toHex()), QString::fromLatin1(m_check.sha256.toHex())));
    }
    Finish(QString());
}

void ZebNetWorkManager::Finish(const QString &failure) {
    // Closed before the rename, so buffered data is written out and no open handle is in the way.
    if (m_file) m_file->close();
    QString problem = failure;
    if (problem.isEmpty()) {
        // QFile::rename does not overwrite, so an earlier download of that name must go first.
        // When the transfer itself failed, that earlier file stays.
        QFile::remove(m_finalPath);
        if (!QFile::rename(m_partPath, m_finalPath)) problem = QStringLiteral("%1 cannot be renamed").arg(m_partPath);
    }
    if (!problem.isEmpty()) {
        QFile::remove(m_partPath);
        qWarning("update download: %s", qUtf8Printable(problem));
    }
    // Runs before the signals, so a receiver may start the next download from its slot without
    // having its state reset afterwards.
    Cleanup();
    if (problem.isEmpty()) emit DownLoadSucceed();
    else emit DownLoadError(tr("Internet abnormal"));
}

void ZebNetWorkManager::Cleanup() {
    if (m_reply) {
        m_reply->disconnect(this);
        // Deleted later because Cleanup is reached from the reply's own finished signal. The part
        // file is only closed here; removing it is up to the caller.
        m_reply->deleteLater();
    }
    m_reply = nullptr;
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
    m_bytesReceived = m_lastSeen = m_written = 0;
    // -1 means no length is known and no percentage has been reported, so that 0 percent still
    // counts as a rise.
    m_announced = m_lastPercent = -1;
    m_abortReason.clear();
    m_stallTimer.stop();
}
