/*
 * Fetches the update description into memory and turns it into stored versions, addresses and file
 * checks. startRequest sets up a new network manager and reply; the read and progress slots
 * collect and count the bytes and abort a description that is too large, while a repeating timer
 * aborts one that stalls. A fetch that ends or is aborted comes to configDownloadfinish, which
 * calls Fail or parses the bytes, reads the installed version, compares the two and signals. The
 * getters at the end answer from the values that parsing left behind.
 */
#include "zebupdatemanager.h"

#include <QDebug>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include "updatetransport.h"
#include "zebplayermanager.h"

ZebUpdateManager::ZebUpdateManager(QObject *parent) : QObject(parent) {
    connect(&m_stallTimer, &QTimer::timeout, this, &ZebUpdateManager::downloadTimeOut);
}

ZebUpdateManager::~ZebUpdateManager() {
    // The reply's end must not reach this half-destroyed object.
    if (m_reply) m_reply->disconnect(this);
    // The reply is the manager's child and goes with it. Without an earlier fetch the pointer is
    // null and nothing happens.
    delete m_manager;
}

void ZebUpdateManager::DownloadConfigFile() { startRequest(); }

bool ZebUpdateManager::IsDownloading() const { return m_reply && m_reply->isRunning(); }

// Clears what belongs to one fetch only; the versions, addresses and checks of an earlier
// description stay until a new one is applied.
void ZebUpdateManager::startRequest() {
    m_description.clear();
    m_abortReason.clear();
    m_bytesReceived = m_lastSeen = 0;
    const QUrl url(ZebPlayerManager::GetInstance()->GetUpdateXmlUrl(), QUrl::TolerantMode);
    const QString refused = UpdateTransport::RefusedAddress(url);
    if (m_manager) {
        // The previous fetch may still be finishing in this very call chain: released later.
        if (m_reply) m_reply->disconnect(this);
        m_manager->deleteLater();
        m_manager = nullptr;
        m_reply = nullptr;
    }
    // Stopped before the refusal check, so a refused address leaves no stall timer ticking without
    // a reply.
    m_stallTimer.stop();
    if (!refused.isEmpty()) {
        // Reported from the event loop, as a failed transfer would be.
        QTimer::singleShot(0, this, [this, refused, url] {
            Fail(QStringLiteral("%1 refused: %2").arg(url.toDisplayString(), refused));
        });
        return;
    }
    m_manager = new QNetworkAccessManager(this);
    m_reply = m_manager->get(UpdateTransport::Request(url));
    connect(m_reply, &QNetworkReply::finished, this, &ZebUpdateManager::configDownloadfinish);
    connect(m_reply, &QNetworkReply::readyRead, this, &ZebUpdateManager::configReadyread);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &ZebUpdateManager::configDloadProgress);
    // The timer repeats, so silence is noticed at the second tick after the last byte at the
    // latest: a transfer that stops just after one tick is aborted almost 60 seconds later, not
    // 30.
    m_stallTimer.start(kStallMs);
}

// The exact reason goes to the log only; listeners get one general, translated text whatever went
// wrong.
void ZebUpdateManager::Fail(const QString &reason) {
    qWarning("update description: %s", qUtf8Printable(reason));
    emit DownloadConfigFileErrorSig(tr("Internet abnormal"));
}

void ZebUpdateManager::configReadyread() {
    if (!m_reply) return;
    m_description += m_reply->readAll();
    // Qt holds back progress notices that come within 100 ms of each other: the stall check counts
    // what was read.
    m_bytesReceived = qMax<qint64>(m_bytesReceived, m_description.size());
    if (m_description.size() > UpdateDescription::kMaxBytes) {
        // The reason is set before abort(), because abort() can run configDownloadfinish before it
        // returns, and that slot reads it.
        m_abortReason = QStringLiteral("more than %1 bytes").arg(UpdateDescription::kMaxBytes);
        m_description.clear();
        m_reply->abort();
    }
}

void ZebUpdateManager::configDloadProgress(qlonglong bytesReceived, qlonglong bytesTotal) {
    // The count only rises: the read slot may already have counted more than a delayed notice
    // reports. An unknown length arrives as -1 and so never passes the limit below.
    m_bytesReceived = qMax<qint64>(m_bytesReceived, bytesReceived);
    // A length announced over the limit ends the fetch before its body comes.
    if (bytesTotal > UpdateDescription::kMaxBytes && m_reply && m_reply->isRunning()) {
        m_abortReason = QStringLiteral("%1 bytes announced, more than %2").arg(bytesTotal).arg(UpdateDescription::kMaxBytes);
        m_description.clear();
        m_reply->abort();
    }
}

// Compares the count with the one of the previous tick. Equal means nothing came in between;
// otherwise the present count becomes the mark for the next tick.
void ZebUpdateManager::downloadTimeOut() {
    if (m_bytesReceived == m_lastSeen) {
        if (IsDownloading()) m_abortReason = QStringLiteral("no byte for %1 ms").arg(kStallMs);
        timeOutSlot();
    } else {
        m_lastSeen = m_bytesReceived;
    }
}

// Sets no reason of its own, so after a direct call the log shows the reply's own error text.
void ZebUpdateManager::timeOutSlot() {
    if (IsDownloading()) m_reply->abort();
}

void ZebUpdateManager::configDownloadfinish() {
    if (m_reply) {
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (m_reply->error() != QNetworkReply::NoError) {
            // The reason stored here wins, as after an abort the reply itself only reports a
            // cancelled operation.
            const QString reason = !m_abortReason.isEmpty() ? m_abortReason : m_reply->errorString();
            m_description.clear();
            Fail(QStringLiteral("%1: %2").arg(m_reply->url().toDisplayString(), reason));
        } else if (!UpdateTransport::CarriesContent(status)) {
            // A redirect (not followed), 204 or 205 brings no description: no news is no success.
            m_description.clear();
            Fail(QStringLiteral("%1: HTTP status %2 carries no description").arg(m_reply->url().toDisplayString()).arg(status));
        } else {
            // The reply is let go before parsing and signalling, so IsDownloading() is already
            // false for the slots that the signals below call.
            m_reply->deleteLater();
            m_reply = nullptr;
            ParseConfigXml();
            // "../" is appended without a separator, so the application path has to end with one.
            const QString bundle = ZebPlayerManager::GetInstance()->GetAppPath() + QStringLiteral("../");
            ReadBundleVersion(QDir::toNativeSeparators(QDir::fromNativeSeparators(bundle)));
            // UpdateIsNeed is sent before the success signal and only with true; a listener that
            // sees success alone knows that no newer player was found.
            if (IsNewerPlayer(m_newPlayerVersion, m_currentPlayerVersion)) emit UpdateIsNeed(true);
            emit DownloadConfigFileSucceedSig();
        }
    }
    m_bytesReceived = m_lastSeen = 0;
    m_stallTimer.stop();
}

// An empty description leaves the stored values as they are. A problem found while reading is only
// logged: the entries read up to then are still applied.
QString ZebUpdateManager::ParseConfigXml() {
    if (m_description.isEmpty()) return m_newPlayerVersion;
    UpdateDescription description;
    QString problem;
    UpdateDescription::Read(m_description, description, &problem);
    if (!problem.isEmpty()) qWarning("update description: %s", qUtf8Printable(problem));
    Apply(description);
    return m_newPlayerVersion;
}

void ZebUpdateManager::Apply(const UpdateDescription &description) {
    // Each date is stored once, the last entry's: a write per entry rewrote the preference list
    // thousands of times for a description of repeated entries, with the window frozen meanwhile.
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    // Later entries overwrite earlier ones, so of several players the last one in the description
    // is offered.
    for (const UpdateDescription::PlayerEntry &player : description.players) {
        m_playerDate = player.date;
        m_newPlayerVersion = player.version;
        m_playerUrl = player.url;
        m_playerCheck = player.check;
    }
    if (!description.players.isEmpty()) manager->SetPlayerUpdateAvailableTime(m_playerDate);
    for (const UpdateDescription::StickEntry &stick : description.sticks) {
        m_stickDate = stick.date;
        for (const UpdateDescription::StickVariant &variant : stick.variants) {
            m_hardwareVersion = variant.hardwareVersion;
            m_hardwareModel = variant.hardwareModel;
            m_stickUrl = variant.url;
            m_softwareModel = variant.softwareModel;
            m_oui = variant.oui;
            m_loadSequence = variant.loadSequence;
            m_newStickVersion = variant.version;
            m_stickCheck = variant.check;
            // The key is the number in decimal digits, 26 becoming "26", and lookups must pass the
            // same form. Of two variants with the same number the later one replaces the earlier
            // in both tables.
            const QString key = QString::number(variant.loadSequence);
            m_stickUrls.insert(key, variant.url);
            m_stickChecks.insert(key, variant.check);
        }
    }
    if (!description.sticks.isEmpty()) manager->SetDeviceUpdateAvailableTime(m_stickDate);
}

QString ZebUpdateManager::ReadBundleVersion(const QString &bundlePath) {
    const std::optional<QString> version = ZebPlayerManager::ReadInfoPlistVersion(bundlePath);
    // Without a value the stored version stays as it was, though the caller gets an empty text.
    if (!version) return QString();
    m_currentPlayerVersion = *version;
    return *version;
}

namespace {

// The parts of a version of decimal numbers between dots, leading zeros dropped; empty for any
// other text.
QStringList numericParts(const QString &version) {
    QStringList parts = version.split(QLatin1Char('.'));
    for (QString &part : parts) {
        if (part.isEmpty()) return {};
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
        }
        // One digit is always kept: "007" becomes "7" and "000" becomes "0", so that equal numbers
        // end up as equal texts.
        int zeros = 0;
        while (zeros < part.size() - 1 && part[zeros] == QLatin1Char('0')) ++zeros;
        part.remove(0, zeros);
    }
    return parts;
}

// Compares numbers of any length written without leading zeros.
int compareNumbers(const QString &a, const QString &b) {
    // Without leading zeros the longer number is the greater, so "9" is below "10"; with equal
    // lengths text order is number order. Nothing is converted, so no length can overflow.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return QString::compare(a, b, Qt::CaseSensitive);
}

}  // namespace

bool ZebUpdateManager::IsNewerPlayer(const QString &newVersion, const QString &currentVersion) {
    if (newVersion.isEmpty() || currentVersion.isEmpty()) return false;
    const QStringList offered = numericParts(newVersion);
    const QStringList running = numericParts(currentVersion);
    // Text order would take 1.9 for newer than 1.10 and offer 2.0 over 10.0.
    if (offered.isEmpty() || running.isEmpty()) return QString::compare(newVersion, currentVersion, Qt::CaseSensitive) > 0;
    const QString zero = QStringLiteral("0");
    // The first differing part decides. For 1.10 against 1.9 the parts 1 and 1 are equal, then
    // "10" is longer than "9", so the result is true. For 2.0 against 2 the missing part counts as
    // "0", all are equal and the result is false.
    for (int i = 0; i < qMax(offered.size(), running.size()); ++i) {
        const int order = compareNumbers(offered.value(i, zero), running.value(i, zero));
        if (order != 0) return order > 0;
    }
    return false;
}

QString ZebUpdateManager::GetStickUrlByLoadSequence(const QString &key) const {
    const QString found = m_stickUrls.value(key.toUpper());
    return found.isEmpty() ? m_stickUrl : found;
}

UpdateFileCheck ZebUpdateManager::GetStickCheckByLoadSequence(const QString &key) const {
    // Tests the stored address, not the stored check, exactly as GetStickUrlByLoadSequence does;
    // otherwise a file could be measured against the check of another address.
    return m_stickUrls.value(key.toUpper()).isEmpty() ? m_stickCheck : m_stickChecks.value(key.toUpper());
}

// Any pointer may be null to skip that value. The numbers are those of the last variant applied,
// or 0 before the first.
void ZebUpdateManager::GetStickModelInfo(int *oui, int *hardwareVersion, int *hardwareModel, int *softwareModel,
                                         int *loadSequence) const {
    if (oui) *oui = static_cast<int>(m_oui);
    if (hardwareVersion) *hardwareVersion = static_cast<int>(m_hardwareVersion);
    if (hardwareModel) *hardwareModel = static_cast<int>(m_hardwareModel);
    if (softwareModel) *softwareModel = static_cast<int>(m_softwareModel);
    if (loadSequence) *loadSequence = static_cast<int>(m_loadSequence);
}
