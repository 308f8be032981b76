// The reachability check: no signal after an early Stop, true about once a second for a name
// that resolves, false at once for no name, every look-up bounded to a second (a hanging resolver
// neither delays the reports nor the end), and many start and stop cycles (run under TSan).

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "zebnetworkcheckthread.h"
#include "zeb_uitest.h"

namespace {

// A resolver that answers only when released; shared, as the look-up outlives the thread object.
struct HangingResolver {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::atomic<int> calls{0};
    std::atomic<int> running{0};

    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        released.notify_all();
    }
};

ZebNetWorkCheckThread::Lookup hangingLookup(const std::shared_ptr<HangingResolver> &resolver) {
    return [resolver](const std::string &) {
        ++resolver->calls;
        ++resolver->running;
        std::unique_lock<std::mutex> lock(resolver->mutex);
        resolver->released.wait(lock, [&] { return resolver->open; });
        --resolver->running;
        return true;
    };
}

// Collects the reports where they are emitted, with their times, so that a busy main thread does
// not shift them; the lists are read on the main thread through the lock.
class Reports : public QObject {
public:
    explicit Reports(ZebNetWorkCheckThread &thread) {
        clock_.start();
        connect(&thread, &ZebNetWorkCheckThread::NetworkConnect, this, [this](bool connected) {
            std::lock_guard<std::mutex> lock(mutex_);
            times_.push_back(clock_.elapsed());
            values_.push_back(connected);
        }, Qt::DirectConnection);
    }
    // Deep copies: Qt's shared lists count their users with atomics ThreadSanitizer does not see.
    std::vector<qint64> times() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return times_;
    }
    std::vector<bool> values() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return values_;
    }
    int count() const { return int(values().size()); }

private:
    mutable std::mutex mutex_;
    QElapsedTimer clock_;
    std::vector<qint64> times_;
    std::vector<bool> values_;
};

}  // namespace

class TestZebNetWorkCheckThread : public QObject {
    Q_OBJECT

private slots:
    void hostFromEnvironment();
    void stopBeforeStart();
    void reachableEverySecond();
    void emptyHostAtOnce();
    void lookupThatNeverReturns();
    void lateAnswerCountsAsUnreachable();
    void startStopCycles();
};

void TestZebNetWorkCheckThread::hostFromEnvironment() {
    // The test registration sets it, so that no test asks a resolver for a name.
    QCOMPARE(ZebNetWorkCheckThread::ReachabilityHost(), QStringLiteral("127.0.0.1"));
    QVERIFY(ZebNetWorkCheckThread::ResolveHost("127.0.0.1"));
    QVERIFY(!ZebNetWorkCheckThread::ResolveHost(""));
}

void TestZebNetWorkCheckThread::stopBeforeStart() {
    std::atomic<int> lookups{0};
    ZebNetWorkCheckThread thread(QStringLiteral("127.0.0.1"), [&](const std::string &) {
        ++lookups;
        return true;
    });
    Reports reports(thread);
    thread.Stop();
    thread.start();
    QVERIFY(thread.wait(1000));
    QTest::qWait(20);
    QCOMPARE(reports.count(), 0);
    QCOMPARE(lookups.load(), 0);
}

void TestZebNetWorkCheckThread::reachableEverySecond() {
    ZebNetWorkCheckThread thread;  // the real look-up, of 127.0.0.1
    Reports reports(thread);
    thread.start();
    QTRY_VERIFY_WITH_TIMEOUT(reports.count() >= 3, 5000);
    thread.Stop();
    QElapsedTimer stopping;
    stopping.start();
    QVERIFY(thread.wait(1100));
    QVERIFY(stopping.elapsed() < 200);  // Stop ends the pause at once
    for (bool value : reports.values()) QVERIFY(value);
    const std::vector<qint64> times = reports.times();
    QVERIFY(times[0] < 500);
    for (size_t i = 1; i < times.size(); ++i) {
        const qint64 gap = times[i] - times[i - 1];
        QVERIFY2(gap >= 1000 && gap <= 1500, qPrintable(QString::number(gap)));
    }
}

void TestZebNetWorkCheckThread::emptyHostAtOnce() {
    std::atomic<int> lookups{0};
    ZebNetWorkCheckThread thread(QString(), [&](const std::string &) {
        ++lookups;
        return true;
    });
    Reports reports(thread);
    thread.start();
    QTRY_VERIFY_WITH_TIMEOUT(reports.count() > 0, 500);
    QVERIFY(reports.times()[0] < 300);
    QCOMPARE(reports.values()[0], false);
    thread.Stop();
    QVERIFY(thread.wait(1100));
    QCOMPARE(lookups.load(), 0);
}

void TestZebNetWorkCheckThread::lookupThatNeverReturns() {
    auto resolver = std::make_shared<HangingResolver>();
    std::vector<qint64> times;
    std::vector<bool> values;
    {
        ZebNetWorkCheckThread thread(QStringLiteral("stuck.invalid"), hangingLookup(resolver));
        Reports reports(thread);
        thread.start();
        QTRY_VERIFY_WITH_TIMEOUT(reports.count() >= 3, 8000);
        thread.Stop();
        QElapsedTimer stopping;
        stopping.start();
        QVERIFY(thread.wait(1100));
        QVERIFY(stopping.elapsed() <= 1100);
        times = reports.times();
        values = reports.values();
    }
    // Each cycle starts 1000 ms after the previous report; its report comes within 1.1 s.
    QVERIFY2(times[0] >= 990 && times[0] <= 1100, qPrintable(QString::number(times[0])));
    for (size_t i = 1; i < times.size(); ++i) {
        const qint64 cycle = times[i] - times[i - 1] - 1000;
        QVERIFY2(cycle >= 990 && cycle <= 1100, qPrintable(QString::number(cycle)));
    }
    for (bool value : values) QVERIFY(!value);
    QCOMPARE(resolver->calls.load(), 1);  // one look-up at a time
    resolver->release();
    QTRY_COMPARE(resolver->running.load(), 0);
}

void TestZebNetWorkCheckThread::lateAnswerCountsAsUnreachable() {
    auto resolver = std::make_shared<HangingResolver>();
    ZebNetWorkCheckThread thread(QStringLiteral("slow.invalid"), hangingLookup(resolver));
    Reports reports(thread);
    thread.start();
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 2000);
    resolver->release();  // answers in the pause: too late for the first cycle
    QTRY_VERIFY_WITH_TIMEOUT(reports.count() >= 3, 5000);
    thread.Stop();
    QVERIFY(thread.wait(1100));
    const std::vector<bool> values = reports.values();
    QCOMPARE(values[0], false);
    QCOMPARE(values[1], false);  // the late answer of the first look-up
    QCOMPARE(values[2], true);   // a fresh look-up, answered at once
    QCOMPARE(resolver->calls.load(), 2);
}

void TestZebNetWorkCheckThread::startStopCycles() {
    std::atomic<int> lookups{0};
    for (int i = 0; i < 100; ++i) {
        ZebNetWorkCheckThread thread(QStringLiteral("127.0.0.1"), [&](const std::string &) {
            ++lookups;
            return true;
        });
        Reports reports(thread);
        thread.start();
        if (i % 2) QTRY_VERIFY_WITH_TIMEOUT(reports.count() > 0, 1000);
        thread.Stop();
        QVERIFY(thread.wait(1100));
    }
    QVERIFY(lookups.load() >= 50);
}

ZEB_QTEST_MAIN(TestZebNetWorkCheckThread)
#include "tst_zebnetworkcheckthread.moc"
