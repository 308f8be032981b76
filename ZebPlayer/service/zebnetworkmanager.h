#pragma once
// Downloads one update file at a time into the data folder's "Download" folder: the player
// installer or the stick firmware. The bytes go to "<name>.part" while they come, counted and
// hashed; a transfer over the expected size or its limit, with another announced length, a stall,
// an unsafe name or a redirect elsewhere is aborted, and only a file whose size and SHA-256 match
// what the update description says is renamed to "<name>"; a reply that carries no file (a 3xx
// that leads nowhere, 204, 205, an empty body) fails. A failure removes only the ".part".
// Main thread only (the transfer runs asynchronously in the event loop); no lock.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "filedigest.h"
#include "updatedescription.h"

class QNetworkAccessManager;

class ZebNetWorkManager : public QObject {
    Q_OBJECT

public:
    // A transfer that receives no byte between two ticks is aborted.
    static constexpr int kStallMs = 30000;
    static constexpr int kMaxRedirects = 5;
    // Qt keeps at most this much unread: the file and the digest take it in steps of this size.
    static constexpr qint64 kReadBufferBytes = 1 << 20;

    explicit ZebNetWorkManager(QObject *parent = nullptr);
    ~ZebNetWorkManager() override;

    // Starts the download of the address; `savedPath` becomes the file's path once it is started.
    // `check` is what the file must be (size and digest, where known); `sizeLimit` bounds it in
    // any case. A refused address, name or size is reported by DownLoadError without a request.
    void downloadFile(const QString &address, QString &savedPath, const UpdateFileCheck &check = {},
                      qint64 sizeLimit = kDefaultSizeLimit);
    bool IsDownloading() const;

    // The folder the downloads go to, ending with "/".
    static QString DownloadFolder();
    // The name a download of the address is saved under: the decoded last segment of its path.
    // Empty when it must not name a file (empty, ".", "..", a leading ".", a separator or control
    // character, or "." or ".." anywhere in the path).
    static QString FileNameFor(const QString &address);
    // Why the file at `path` is not (or no longer) what `check` says, or empty when it is.
    static QString VerifyFile(const QString &path, const UpdateFileCheck &check, qint64 sizeLimit);

    static constexpr qint64 kDefaultSizeLimit = qint64(512) << 20;

signals:
    void DownLoadProgressSig(qlonglong bytesReceived, qlonglong bytesTotal);
    void DownLoadProgress(int progress);
    void DownLoadSucceed();
    void DownLoadError(QString err);

public slots:
    void timeOutSlot();
    void cancelDownload();
    void httpFinished();
    void httpReadyRead();
    void updateDataReadProgress(qlonglong bytesRead, qlonglong totalBytes);
    void downloadTimeOut();
    void sslErrors(QNetworkReply *reply, QList<QSslError> errors);
    void DownloadErrorSlot(QNetworkReply::NetworkError code);

private:
    friend class TestZebNetWorkManager;

    void startRequest(const QUrl &url);
    void HeadersArrived();
    bool IsRedirect() const;
    // Aborts the transfer under way, naming why in the log line of its end.
    void AbortFor(const QString &reason);
    // The end of a download that never started a request: one error, from the event loop.
    void RefuseLater(const QString &reason);
    void Finish(const QString &failure);
    // DownLoadProgress with the percent of `total` received, once for each percent it rises to.
    void ReportPercent(qint64 received, qint64 total);
    void Cleanup();

    QUrl m_url;
    QUrl m_firstUrl;
    QString m_finalPath;
    QString m_partPath;
    UpdateFileCheck m_check;
    qint64 m_sizeLimit = kDefaultSizeLimit;
    int m_redirects = 0;
    // An abort is under way: the reply's error notice may lead back to timeOutSlot.
    bool m_aborting = false;
    QString m_abortReason;
    QPointer<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_file;
    FileDigest m_digest;
    qint64 m_written = 0;
    qint64 m_bytesReceived = 0;
    qint64 m_lastSeen = 0;
    // The length the server announced, -1 without one.
    qint64 m_announced = -1;
    int m_lastPercent = -1;
    QTimer m_stallTimer;
};
