// The help views at start, unseen: a fresh process builds the FAQ and the manual view and loads
// both pages of the bundle, against a fresh process that loads the FAQ page into one bare QWebView.
// Offscreen, on two cores, nine processes of each, alternately; prints the medians of the time from
// fork to both pages loaded and of the resident memory then.
//
//   help_views_build_ms, help_views_rss_mb      both views built, both pages loaded
//   bare_webview_load_ms, bare_webview_rss_mb   one QWebView, one page

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWebView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_report.h"
#include "program_start.h"
#include "zebfaqandsupportview.h"
#include "zebmanualview.h"

namespace {

constexpr int kRuns = 9;
constexpr int kLoadWaitMs = 30000;
const char kPages[] = ZEB_BUNDLE_DIR "/Contents/Resources/html-de/";

bool waitLoaded(QWebView *view, const std::function<void()> &load) {
    QEventLoop loop;
    bool loaded = false;
    QObject::connect(view, &QWebView::loadFinished, &loop, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    QTimer::singleShot(kLoadWaitMs, &loop, &QEventLoop::quit);
    load();
    loop.exec();
    return loaded;
}

// In the child: builds and loads, then writes its resident memory to fd 1 once loaded.
int child(bool views) {
    int argc = 1;
    char name[] = "help_views_bench";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const QString faq = QString::fromUtf8(kPages) + QStringLiteral("faq.html");
    const QString index = QString::fromUtf8(kPages) + QStringLiteral("index.html");
    bool ok = true;
    if (views) {
        ZebFAQAndSupportView faqView;
        ZebManualView manualView;
        ok = waitLoaded(faqView.findChild<QWebView *>(QStringLiteral("webView")), [&] { faqView.LoadPage(faq); }) &&
             waitLoaded(manualView.findChild<QWebView *>(QStringLiteral("webView")), [&] { manualView.LoadPage(index); });
        std::printf("%.1f\n", ok ? zeb::bench::residentMb() : -1.0);
    } else {
        QWebView bare;
        ok = waitLoaded(&bare, [&] { bare.load(QUrl::fromLocalFile(faq)); });
        std::printf("%.1f\n", ok ? zeb::bench::residentMb() : -1.0);
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}

struct Sample {
    double ms = -1;
    double rssMb = -1;
};

Sample runOnce(const char *self, bool views) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        execl(self, self, "--child", views ? "views" : "bare", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    Sample sample;
    char line[64] = {};
    size_t got = 0;
    while (got < sizeof line - 1) {
        const ssize_t n = read(pipeFds[0], line + got, 1);
        if (n <= 0) break;
        if (line[got++] == '\n') {
            sample.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            sample.rssMb = std::atof(line);
            break;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || sample.rssMb < 0) return {};
    return sample;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return child(std::strcmp(argv[2], "views") == 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    zeb::bench::pinToTwoCores();
    std::vector<double> viewsMs, viewsMb, bareMs, bareMb;
    for (int run = 0; run < kRuns; ++run) {
        for (bool views : {true, false}) {
            const Sample s = runOnce("/proc/self/exe", views);
            if (s.ms < 0) {
                std::fprintf(stderr, "help_views_bench: a %s run failed\n", views ? "views" : "bare");
                return 1;
            }
            (views ? viewsMs : bareMs).push_back(s.ms);
            (views ? viewsMb : bareMb).push_back(s.rssMb);
        }
    }
    zeb::bench::report("help_views_build_ms", zeb::bench::medianOfRuns(viewsMs), "ms");
    zeb::bench::report("help_views_rss_mb", zeb::bench::medianOfRuns(viewsMb), "MB");
    zeb::bench::report("bare_webview_load_ms", zeb::bench::medianOfRuns(bareMs), "ms");
    zeb::bench::report("bare_webview_rss_mb", zeb::bench::medianOfRuns(bareMb), "MB");
    return 0;
}
