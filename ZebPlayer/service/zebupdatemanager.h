#pragma once
// Fetches the update description "updateTVPlayer.xml", reads it, says whether a newer player is
// offered, and keeps what it read for the window's later questions: versions and dates for the
// update pages, addresses and file checks for the downloads, the stick's model numbers for the
// stick. Main thread only (the transfer is asynchronous in the event loop); no lock.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "updatedescription.h"

class QNetworkAccessManager;
class QNetworkReply;

class ZebUpdateManager : public QObject {
    Q_OBJECT

public:
    // A fetch that receives no byte between two ticks is aborted.
    static constexpr int kStallMs = 30000;

    explicit ZebUpdateManager(QObject *parent = nullptr);
    ~ZebUpdateManager() override;

    // Starts a fetch; callers check IsDownloading first (or abort).
    void DownloadConfigFile();
    bool IsDownloading() const;

    // Reads the collected description into the values below; the new player version after it.
    QString ParseConfigXml();
    // "CFBundleVersion" of <bundlePath>/Contents/Info.plist, stored as the current version; empty
    // when none is found (a list without the key empties the stored version).
    QString ReadBundleVersion(const QString &bundlePath);
    // A newer player: both versions non-empty and the new one greater; versions of decimal numbers
    // between dots compare part by part as numbers (1.10 is newer than 1.9, a missing part is 0),
    // any other text code unit by code unit.
    static bool IsNewerPlayer(const QString &newVersion, const QString &currentVersion);

    QString GetNewPlayerVersion() const { return m_newPlayerVersion; }
    QString GetCurrentPlayerVersion() const { return m_currentPlayerVersion; }
    QString GetPlayerUrl() const { return m_playerUrl; }
    QString GetPlayerDate() const { return m_playerDate; }
    QString GetNewStickVersion() const { return m_newStickVersion; }
    QString GetStickUrl() const { return m_stickUrl; }
    QString GetStickDate() const { return m_stickDate; }
    // The address stored for the key (in capitals); the last variant's address when none is.
    QString GetStickUrlByLoadSequence(const QString &key) const;
    // The checks that go with the two addresses above.
    UpdateFileCheck GetPlayerCheck() const { return m_playerCheck; }
    UpdateFileCheck GetStickCheckByLoadSequence(const QString &key) const;
    void GetStickModelInfo(int *oui, int *hardwareVersion, int *hardwareModel, int *softwareModel,
                           int *loadSequence) const;

signals:
    void UpdateIsNeed(bool isNeed);
    void DownloadConfigFileErrorSig(QString strError);
    void DownloadConfigFileSucceedSig();

public slots:
    void configDloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void configDownloadfinish();
    void configReadyread();
    void timeOutSlot();
    void downloadTimeOut();

private:
    friend class TestZebUpdateManager;
    friend class TestZebPlayerUpdate;

    void startRequest();
    void Fail(const QString &reason);
    void Apply(const UpdateDescription &description);

    QByteArray m_description;
    // Set when the fetch under way was aborted for a reason of its own (size, redirect).
    QString m_abortReason;
    QString m_newPlayerVersion;
    QString m_playerDate;
    QString m_playerUrl;
    UpdateFileCheck m_playerCheck;
    QString m_newStickVersion;
    QString m_stickDate;
    QString m_stickUrl;
    UpdateFileCheck m_stickCheck;
    quint32 m_oui = 0;
    quint32 m_hardwareVersion = 0;
    quint32 m_hardwareModel = 0;
    quint32 m_softwareModel = 0;
    quint32 m_loadSequence = 0;
    QHash<QString, QString> m_stickUrls;
    QHash<QString, UpdateFileCheck> m_stickChecks;
    QString m_currentPlayerVersion;

    QPointer<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    qint64 m_bytesReceived = 0;
    qint64 m_lastSeen = 0;
    QTimer m_stallTimer;
};
