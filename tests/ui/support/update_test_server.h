#pragma once
// The update tests' server: tests/ui/service/update_server.py on 127.0.0.1 (plain HTTP, or HTTPS
// with a certificate of a test CA made here with openssl), serving the files of a folder of the
// test's own, and the requests it saw.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace zeb::uitest {

// A certificate authority and a server certificate it signed for 127.0.0.1, in `folder`:
// ca.pem, server.pem, server.key. False when openssl failed.
inline bool makeTestCertificates(const QString &folder, const QString &prefix = QString()) {
    QDir().mkpath(folder);
    const QString base = folder + QLatin1Char('/') + prefix;
    const QString extensions = base + QStringLiteral("san.cnf");
    QFile cnf(extensions);
    if (!cnf.open(QIODevice::WriteOnly)) return false;
    cnf.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    cnf.close();
    const QList<QStringList> steps = {
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Update Test CA",
         "-keyout", base + "ca.key", "-out", base + "ca.pem"},
        {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", base + "server.key", "-out",
         base + "server.csr"},
        {"x509", "-req", "-in", base + "server.csr", "-CA", base + "ca.pem", "-CAkey", base + "ca.key",
         "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out", base + "server.pem"},
    };
    for (const QStringList &step : steps) {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"), step);
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            qWarning("openssl %s: %s", qPrintable(step.join(' ')), openssl.readAll().constData());
            return false;
        }
    }
    return true;
}

class UpdateTestServer {
public:
    // Serves `root`; with a certificate folder of makeTestCertificates, over HTTPS.
    UpdateTestServer(const QString &root, const QString &certificates = QString(), const QString &prefix = QString(),
                     bool alsoSecondLoopback = false)
        : m_root(root), m_log(root + QStringLiteral("/../requests-") + QString::number(++counter()) + ".log") {
        QDir().mkpath(root);
        QFile::remove(m_log);
        QStringList arguments{QStringLiteral(ZEB_UPDATE_SERVER), "--root", root, "--log", m_log};
        if (!certificates.isEmpty()) {
            arguments << "--cert" << certificates + '/' + prefix + "server.pem" << "--key"
                      << certificates + '/' + prefix + "server.key";
        }
        if (alsoSecondLoopback) arguments << "--also" << "127.0.0.2";
        m_scheme = certificates.isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("python3"), arguments);
        if (!m_process.waitForStarted(10000)) return;
        while (m_process.canReadLine() || m_process.waitForReadyRead(10000)) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("port ")) {
                m_port = line.mid(5).toInt();
                break;
            }
        }
    }
    ~UpdateTestServer() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool ok() const { return m_port > 0; }
    int port() const { return m_port; }
    // "<scheme>://127.0.0.1:<port>/" followed by the path.
    QString url(const QString &path = QString()) const {
        return QStringLiteral("%1://127.0.0.1:%2/%3").arg(m_scheme).arg(m_port).arg(path);
    }
    bool put(const QString &name, const QByteArray &bytes) const {
        QFile file(m_root + '/' + name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    // The requests the server saw, "GET <address> /path" each.
    QStringList requests() const {
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    static int &counter() {
        static int n = 0;
        return n;
    }
    QString m_root;
    QString m_log;
    QString m_scheme;
    QProcess m_process;
    int m_port = 0;
};

}  // namespace zeb::uitest
