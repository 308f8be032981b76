#include "zebnetworkcheckthread.h"

#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

// What a look-up thread and the checking thread share; the look-up thread holds its own reference,
// so a late answer lands here and never in the thread object.
struct ZebNetWorkCheckThread::PendingLookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool reachable = false;
};

ZebNetWorkCheckThread::ZebNetWorkCheckThread(QObject *parent)
    : ZebNetWorkCheckThread(ReachabilityHost(), &ZebNetWorkCheckThread::ResolveHost, parent) {}

ZebNetWorkCheckThread::ZebNetWorkCheckThread(const QString &host, Lookup lookup, QObject *parent)
    : QThread(parent), m_host(host.toStdString()), m_lookup(std::move(lookup)) {
    // QThread::wait waits on a futex that ThreadSanitizer does not see; passing the end of the run
    // through this mutex lets it see that the destructor comes after the thread's last access.
    connect(this, &QThread::finished, this, [this] { std::lock_guard<std::mutex> lock(m_mutex); }, Qt::DirectConnection);
}

ZebNetWorkCheckThread::~ZebNetWorkCheckThread() {
    Stop();
    wait();
    std::lock_guard<std::mutex> lock(m_mutex);
}

void ZebNetWorkCheckThread::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop.store(true);
    }
    m_wake.notify_all();
}

QString ZebNetWorkCheckThread::ReachabilityHost() {
    if (qEnvironmentVariableIsSet("ZEB_REACHABILITY_HOST")) return qEnvironmentVariable("ZEB_REACHABILITY_HOST");
    return QStringLiteral(ZEB_REACHABILITY_HOST);
}

bool ZebNetWorkCheckThread::ResolveHost(const std::string &host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0) return false;
    const bool found = result != nullptr;
    freeaddrinfo(result);
    return found;
}

bool ZebNetWorkCheckThread::LookUpOnce() {
    if (m_host.empty()) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLookupTimeoutMs);
    // One look-up at a time: while an earlier one hangs, this cycle only waits for it, and its
    // answer, being late, counts as not reachable.
    bool late = true;
    if (!m_pending) {
        m_pending = std::make_shared<PendingLookup>();
        late = false;
        std::thread([pending = m_pending, lookup = m_lookup, host = m_host] {
            const bool reachable = lookup(host);
            std::lock_guard<std::mutex> lock(pending->mutex);
            pending->reachable = reachable;
            pending->finished = true;
            pending->done.notify_all();
        }).detach();
    }
    std::unique_lock<std::mutex> lock(m_pending->mutex);
    if (!m_pending->done.wait_until(lock, deadline, [this] { return m_pending->finished; })) return false;
    const bool reachable = m_pending->reachable && !late;
    lock.unlock();
    m_pending.reset();
    return reachable;
}

void ZebNetWorkCheckThread::run() {
    if (m_stop.load()) return;
    for (;;) {
        emit NetworkConnect(LookUpOnce());
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::milliseconds(m_pauseMs), [this] { return m_stop.load(); });
        if (m_stop.load()) return;
    }
}
