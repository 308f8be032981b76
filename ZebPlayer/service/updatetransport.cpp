/*
 * Decides which addresses an update may be fetched from and builds the requests for them.
 * RefusedAddress comes before a request is made; Request then attaches the TLS configuration and
 * leaves redirects to the caller. That caller uses SameOrigin to judge a redirect's target and
 * CarriesContent to judge the final status. No state is kept between calls.
 */
#include "updatetransport.h"

#include <QDebug>
#include <QHostAddress>
#include <QSslCertificate>

namespace {

const char kCaFileVariable[] = "ZEB_UPDATE_CA_FILE";
constexpr int kNoContentStatus = 204;
constexpr int kResetContentStatus = 205;
constexpr int kFirstRedirectStatus = 300;
constexpr int kLastRedirectStatus = 399;

bool isLoopback(const QString &host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace

QString UpdateTransport::RefusedAddress(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty()) return QStringLiteral("not a usable address");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return QString();
    if (scheme == QLatin1String("http")) {
        return isLoopback(url.host()) ? QString() : QStringLiteral("plain http beyond this machine");
    }
    return QStringLiteral("scheme %1 is not taken").arg(scheme);
}

QSslConfiguration UpdateTransport::SslConfiguration() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QString caFile = qEnvironmentVariable(kCaFileVariable);
    if (!caFile.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(caFile, QSsl::Pem);
        if (extra.isEmpty()) qWarning("update: no certificate in %s", qUtf8Printable(caFile));
        // setCaCertificates replaces the whole list, so the system's certificates are put in again
        // beside the extra ones.
        configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    }
    return configuration;
}

QNetworkRequest UpdateTransport::Request(const QUrl &url) {
    QNetworkRequest request(url);
    request.setSslConfiguration(SslConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

bool UpdateTransport::SameOrigin(const QUrl &from, const QUrl &to) {
    return from.scheme().compare(to.scheme(), Qt::CaseInsensitive) == 0 &&
           from.host().compare(to.host(), Qt::CaseInsensitive) == 0 &&
           from.port(from.scheme() == QLatin1String("https") ? 443 : 80) ==
               to.port(to.scheme() == QLatin1String("https") ? 443 : 80);
}

bool UpdateTransport::CarriesContent(int status) {
    return status != kNoContentStatus && status != kResetContentStatus &&
           !(status >= kFirstRedirectStatus && status <= kLastRedirectStatus);
}
