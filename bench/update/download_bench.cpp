// The update download of a 50 MB installer over HTTP on 127.0.0.1, with the status layer's
// updating page on the screen: request to checked file (size and SHA-256, as the player checks it
// before it hands the file on), against curl into the same folder followed by sha256sum, the same
// work; medians of 5 alternated runs. Then the server paced at 10 MB/s: how often the bar shows a
// new value and the longest wait between two. Then a description of repeated entries up to its
// size limit: its fetch with everything the manager does with it, against the reading of the same
// bytes alone. Two cores (the process and what it starts are bound
// to two of the CPUs it may use); the server is a thread of this process. Run under xvfb-run.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "filedigest.h"
#include "layer.h"
#include "zebnetworkmanager.h"
#include "zebplayer.h"
#include "zebplayermanager.h"
#include "zebupdatemanager.h"

namespace {

constexpr qint64 kFileBytes = 50 * 1000 * 1000;
constexpr double kMegabyte = 1e6;
constexpr int kRuns = 5;
constexpr int kCores = 2;
constexpr qint64 kPacedBytesPerSecond = 10 * 1000 * 1000;
constexpr size_t kSendChunk = 256 * 1024;
constexpr size_t kPacedChunk = 64 * 1024;
constexpr int kDownloadTimeoutMs = 300000;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;
const char kFileName[] = "installer.pkg";

// Binds the process (and the processes it starts) to the first two CPUs it may run on.
void useTwoCores() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    cpu_set_t two;
    CPU_ZERO(&two);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < kCores; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    sched_setaffinity(0, sizeof two, &two);
}

// A plain HTTP/1.1 server on 127.0.0.1 serving one body: "/file" at full speed, "/paced/<bytes a
// second>/file" paced; the length is announced and the connection closed after the body.
class BodyServer {
public:
    explicit BodyServer(const QByteArray &body) : m_body(body) {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(m_listen, 8) != 0 ||
            getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            std::perror("download_bench: server");
            std::exit(1);
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~BodyServer() {
        m_stop = true;
        shutdown(m_listen, SHUT_RDWR);
        close(m_listen);
        m_thread.join();
        for (std::thread &connection : m_connections) connection.join();
    }
    QString Url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path); }

private:
    void Serve() {
        while (!m_stop) {
            const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            m_connections.emplace_back([this, fd] { Answer(fd); });
        }
    }

    void Answer(int fd) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fd);
                return;
            }
            request.append(buffer, static_cast<size_t>(n));
        }
        long rate = 0;
        std::sscanf(request.c_str(), "GET /paced/%ld/", &rate);
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                 std::to_string(m_body.size()) + "\r\nConnection: close\r\n\r\n";
        bool ok = Send(fd, head.data(), head.size());
        const auto start = std::chrono::steady_clock::now();
        const size_t chunk = rate > 0 ? kPacedChunk : kSendChunk;
        for (size_t at = 0; ok && at < size_t(m_body.size()) && !m_stop; at += chunk) {
            const size_t n = std::min(chunk, size_t(m_body.size()) - at);
            ok = Send(fd, m_body.constData() + at, n);
            if (rate > 0) std::this_thread::sleep_until(start + std::chrono::duration<double>(double(at + n) / rate));
        }
        shutdown(fd, SHUT_WR);
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
        close(fd);
    }

    static bool Send(int fd, const char *data, size_t size) {
        while (size > 0) {
            const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    QByteArray m_body;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<std::thread> m_connections;
};

// The bar's values as they are painted, with the milliseconds since the request.
class PaintedValues : public QObject {
public:
    PaintedValues(QProgressBar *bar, const QElapsedTimer &clock) : m_bar(bar), m_clock(clock), m_last(bar->value()) {
        bar->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_bar && event->type() == QEvent::Paint && m_bar->value() != m_last) {
            m_last = m_bar->value();
            times.push_back(double(m_clock.nsecsElapsed()) / 1e6);
        }
        return false;
    }
    std::vector<double> times;

private:
    QProgressBar *m_bar;
    const QElapsedTimer &m_clock;
    int m_last;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Seconds from the request to the checked file, or a negative value when the download failed.
double downloadOnce(ZebNetWorkManager &downloader, const QString &url, const UpdateFileCheck &check) {
    QEventLoop loop;
    bool ok = false;
    const QMetaObject::Connection done = QObject::connect(&downloader, &ZebNetWorkManager::DownLoadSucceed, [&] {
        ok = true;
        loop.quit();
    });
    const QMetaObject::Connection failed =
        QObject::connect(&downloader, &ZebNetWorkManager::DownLoadError, [&](const QString &) { loop.quit(); });
    QTimer::singleShot(kDownloadTimeoutMs, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    QString saved;
    downloader.downloadFile(url, saved, check);
    loop.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    QObject::disconnect(done);
    QObject::disconnect(failed);
    QFile::remove(saved);
    return ok ? seconds : -1.0;
}

// Seconds of curl into the folder and sha256sum over its file, or negative when either failed or
// the digest differs.
double curlOnce(const QString &url, const QString &folder, const QByteArray &digestHex) {
    const QString path = folder + QStringLiteral("curl-") + QLatin1String(kFileName);
    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-o"), path, url});
    const bool fetched = curl.waitForFinished(kDownloadTimeoutMs) && curl.exitCode() == 0;
    QProcess sum;
    sum.start(QStringLiteral("sha256sum"), {path});
    const bool summed = fetched && sum.waitForFinished(kDownloadTimeoutMs) && sum.exitCode() == 0;
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    QFile::remove(path);
    return summed && sum.readAllStandardOutput().startsWith(digestHex) ? seconds : -1.0;
}

// Player entries up to half the description's limit, then stick entries up to the limit.
QByteArray repeatedEntries() {
    const QByteArray player = "<e product=\"Brivo Vidlet Player\" date=\"2026/01/02\" version=\"1.0\"/>";
    const QByteArray stick = "<s product=\"Dongle\" date=\"2026/02/03\"/>";
    const QByteArray end = "</Stick></osx></r>";
    QByteArray text = "<r><osx><Player>";
    while (text.size() + player.size() < UpdateDescription::kMaxBytes / 2) text += player;
    text += "</Player><Stick>";
    while (text.size() + stick.size() + end.size() <= UpdateDescription::kMaxBytes) text += stick;
    return text + end;
}

// Milliseconds from the start of a fetch of the description at `base` to its success, or negative.
double fetchDescriptionOnce(const QString &base) {
    ZebPlayerManager::GetInstance()->SetTestServer(base);
    ZebUpdateManager updates;
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&updates, &ZebUpdateManager::DownloadConfigFileSucceedSig, &loop, [&] {
        ok = true;
        loop.quit();
    });
    QObject::connect(&updates, &ZebUpdateManager::DownloadConfigFileErrorSig, &loop, &QEventLoop::quit);
    QTimer::singleShot(kDownloadTimeoutMs, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    updates.DownloadConfigFile();
    loop.exec();
    return ok ? double(clock.nsecsElapsed()) / 1e6 : -1.0;
}

// The player's skin and translations beside this program, where the manager looks for them.
void linkBundle() {
    const QString from = QStringLiteral(ZEB_BUNDLE_DIR "/Contents/");
    const QString to = QCoreApplication::applicationDirPath() + QStringLiteral("/../");
    for (const char *entry : {"Language", "Resources", "Fonts", "Info.plist"}) {
        QFile::remove(to + QLatin1String(entry));
        QFile::link(from + QLatin1String(entry), to + QLatin1String(entry));
    }
}

}  // namespace

int main(int argc, char **argv) {
    useTwoCores();
    // The downloads land in a data folder of this run's own.
    const QByteArray home = QDir::tempPath().toUtf8() + "/download_bench-" + QByteArray::number(getpid());
    qputenv("XDG_DATA_HOME", home + "/data");
    qputenv("XDG_CONFIG_HOME", home + "/config");
    QApplication application(argc, argv);
    linkBundle();
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    manager->Init();
    qApp->setStyleSheet(manager->GetColorStyle() + manager->GetFontStyle() + manager->GetIconStyle() +
                        manager->GetLayoutStyle());

    QByteArray body(int(kFileBytes), Qt::Uninitialized);
    for (qint64 i = 0; i < kFileBytes; ++i) body[int(i)] = static_cast<char>((i * 2654435761u) >> 13);
    UpdateFileCheck check;
    check.size = kFileBytes;
    FileDigest digest;
    digest.Add(body.constData(), body.size());
    check.sha256 = digest.Result();
    BodyServer server(body);
    body.clear();

    // The updating page as the window shows it for a player download.
    Layer layer;
    layer.resize(kWindowWidth, kWindowHeight);
    layer.ResetUpdateProgress();
    layer.ShowPage(Layer::Updating);
    layer.show();
    ZebNetWorkManager downloader;
    QObject::connect(&downloader, &ZebNetWorkManager::DownLoadProgress, &layer, [&layer](int percent) {
        layer.SetUpdateProgress(ZebPlayer::UpdateBarValue(true, false, percent, 0, percent));
    });
    QApplication::processEvents();

    const QString folder = ZebNetWorkManager::DownloadFolder();
    QDir().mkpath(folder);
    const QByteArray digestHex = check.sha256.toHex();
    std::vector<double> ours, curl;
    for (int run = 0; run < kRuns; ++run) {
        layer.ResetUpdateProgress();
        const double a = downloadOnce(downloader, server.Url(QStringLiteral("file/") + kFileName), check);
        const double b = curlOnce(server.Url(QStringLiteral("file/") + kFileName), folder, digestHex);
        if (a <= 0 || b <= 0) {
            std::fprintf(stderr, "download_bench: run %d failed (player %s, curl %s)\n", run, a > 0 ? "ok" : "failed",
                         b > 0 ? "ok" : "failed");
            return 1;
        }
        ours.push_back(double(kFileBytes) / kMegabyte / a);
        curl.push_back(double(kFileBytes) / kMegabyte / b);
    }
    zeb::bench::report("update_download_mb_per_s", median(ours), "MB/s");
    zeb::bench::report("curl_verify_mb_per_s", median(curl), "MB/s");
    zeb::bench::report("update_download_share_of_curl", 100.0 * median(ours) / median(curl), "%");

    // Paced: the bar's painted values between the request and the checked file.
    layer.ResetUpdateProgress();
    QApplication::processEvents();
    QElapsedTimer clock;
    PaintedValues painted(layer.updateProgress, clock);
    int notices = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&downloader, &ZebNetWorkManager::DownLoadProgress, [&notices](int) { ++notices; });
    clock.start();
    const double seconds = downloadOnce(
        downloader, server.Url(QStringLiteral("paced/%1/%2").arg(kPacedBytesPerSecond).arg(kFileName)), check);
    if (seconds <= 0) {
        std::fprintf(stderr, "download_bench: the paced download failed\n");
        return 1;
    }
    QObject::disconnect(counting);
    // The finished bar is painted once the event loop runs again.
    QApplication::processEvents();
    const double end = seconds * 1000.0;
    double previous = 0;
    double gap = 0;
    for (double at : painted.times) {
        gap = std::max(gap, at - previous);
        previous = at;
    }
    gap = std::max(gap, end - previous);
    zeb::bench::report("progress_notices_per_s", double(notices) / seconds, "1/s");
    zeb::bench::report("progress_updates_per_s", double(painted.times.size()) / seconds, "1/s");
    zeb::bench::report("progress_max_gap_ms", gap, "ms");

    const QByteArray description = repeatedEntries();
    BodyServer descriptionServer(description);
    std::vector<double> fetched, read;
    for (int run = 0; run < kRuns; ++run) {
        const double ms = fetchDescriptionOnce(descriptionServer.Url(QString()));
        if (ms <= 0) {
            std::fprintf(stderr, "download_bench: description run %d failed\n", run);
            return 1;
        }
        fetched.push_back(ms);
        read.push_back(1000.0 * zeb::bench::seconds([&description] {
            UpdateDescription entries;
            UpdateDescription::Read(description, entries);
        }));
    }
    zeb::bench::report("repeated_entries_fetch_ms", median(fetched), "ms");
    zeb::bench::report("repeated_entries_read_ms", median(read), "ms");
    QDir(QString::fromUtf8(home)).removeRecursively();
    return 0;
}
