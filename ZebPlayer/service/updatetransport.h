#pragma once
// The rules every update request follows: verified TLS with Qt's defaults (the system's CA store,
// plus the PEM file named by ZEB_UPDATE_CA_FILE, which tests use), plain http only to this
// machine, no redirect followed by Qt itself. Stateless; main thread.

#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

class UpdateTransport {
public:
    // Why the address must not be asked for (a translated-free log text), or empty when it may.
    static QString RefusedAddress(const QUrl &url);
    // A GET request for the address under these rules.
    static QNetworkRequest Request(const QUrl &url);
    // Qt's default configuration with the extra CA file, when one is named.
    static QSslConfiguration SslConfiguration();
    // A redirect stays with the scheme, host and port it came from.
    static bool SameOrigin(const QUrl &from, const QUrl &to);
    // False for a status whose reply is not what was asked for though Qt sees no error: a 3xx,
    // 204 and 205.
    static bool CarriesContent(int status);
};
