#pragma once
// Tells the window about once a second whether the internet is reachable: whether a name look-up
// of the platform's web host yields an address. Nothing is connected to and nothing downloaded.
// The thread only emits; it touches no widget.

#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class ZebNetWorkCheckThread : public QThread {
    Q_OBJECT

public:
    // True when the name has at least one address. Runs on a thread of its own and may block.
    using Lookup = std::function<bool(const std::string &host)>;

    // Milliseconds a look-up may take; a later answer counts as not reachable.
    static constexpr int kLookupTimeoutMs = 1000;

    explicit ZebNetWorkCheckThread(QObject *parent = nullptr);
    // For tests: another host and look-up.
    ZebNetWorkCheckThread(const QString &host, Lookup lookup, QObject *parent = nullptr);
    // Stops and waits, at most one look-up time-out.
    ~ZebNetWorkCheckThread() override;

    // The end comes after the look-up under way; the pause ends at once.
    void Stop();

    // ZEB_REACHABILITY_HOST of the environment when set (empty too), else the built-in host.
    static QString ReachabilityHost();
    // getaddrinfo: at least one address.
    static bool ResolveHost(const std::string &host);

signals:
    void NetworkConnect(bool connected);

protected:
    void run() override;

private:
    struct PendingLookup;

    bool LookUpOnce();

    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    const quint64 m_pauseMs = 1000;
    const std::string m_host;
    const Lookup m_lookup;
    // The look-up still running, which may have outlived its cycle; only the worker touches it.
    std::shared_ptr<PendingLookup> m_pending;
};
