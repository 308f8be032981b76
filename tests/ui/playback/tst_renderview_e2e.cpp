// The video view end to end: made before the middleware starts, as the program makes it; after a
// scan over the virtual stick, a channel change brings the service's moving picture to the view in
// its display shape. Each case runs in a child process, as the middleware starts once per process.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "channel.h"
#include "codec_play.h"
#include "codec_video.h"
#include "e2e_demo.h"
#include "epg_db.h"
#include "middleware_start.h"
#include "renderview.h"
#include "search.h"
#include "ui_event_log.h"
#include "vstick_control.h"
#include "zapper.h"
#include "zeb_test.h"
#include "tst_e2e_player.h"
#include "tst_renderview_support.h"
#include "zeb_uitest.h"

namespace {

using zeb::uitest::litRect;

constexpr QSize kViewSize(1280, 720);
constexpr int kStickWaitMs = 20000;
constexpr int kScanWaitMs = 180000;
// The picture is to move within 3 s of the channel change; the wait is longer so that a slow change
// still shows its shape, and each change reports its time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kPictureWaitMs = 30000;
#else
constexpr int kPictureWaitMs = 10000;
#endif
constexpr unsigned kFastRate = 40000000;
const char *const kHdCapture = "fr-dvbt-h264-eac3-dvbsub.ts";

// Within `pixels` on each side; on the left and right only for pictures that may hold black rows.
bool within(const QRect &got, const QRect &expected, int pixels, bool widthOnly) {
    const bool across = std::abs(got.left() - expected.left()) <= pixels && std::abs(got.right() - expected.right()) <= pixels;
    return across && (widthOnly || (std::abs(got.top() - expected.top()) <= pixels &&
                                    std::abs(got.bottom() - expected.bottom()) <= pixels));
}

QString text(const QRect &r) { return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// The picture in a 1280x720 view: 16:9 fills it, 4:3 stands between bars of 160 pixels.
QRect shapeOf(float aspect) {
    const int width = qRound(kViewSize.height() * aspect);
    return width >= kViewSize.width() ? QRect(QPoint(0, 0), kViewSize)
                                      : QRect((kViewSize.width() - width) / 2, 0, width, kViewSize.height());
}

// Where the time of a channel change goes, sampled every millisecond from the zapper's command on:
// the stick tuned to the frequency, the engine collecting the stream (PSI read, the service's
// streams known), done with its parse, and the first picture handed to the view.
class ZapTimeline {
public:
    explicit ZapTimeline(u32 khz) : khz_(khz), start_(Clock::now()) {
        s_firstPicture = -1;
        s_decoding = false;
        s_start = start_;
        MC_Codec_RegisterRenderCallback(&ZapTimeline::picture, s_view);
        sampler_ = std::thread([this] {
            while (!stop_) {
                unsigned tuned = 0;
                int plp = 0;
                if (tunedMs_ < 0 && vstick_current_tune(&tuned, &plp) == 1 && tuned == khz_) tunedMs_ = since();
                const int state = _codec_GetDemuxState();
                if (collectingMs_ < 0 && state == CODEC_DEMUX_COLLECTING) collectingMs_ = since();
                if (collectingMs_ >= 0 && decodingMs_ < 0 && state == CODEC_DEMUX_DECODING) {
                    decodingMs_ = since();
                    s_decoding = true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~ZapTimeline() {
        stop_ = true;
        sampler_.join();
        MC_Codec_RegisterRenderCallback(&RenderView::FrameCallback, s_view);
    }
    void report(qint64 movingMs) const {
        qInfo("zap timeline (ms): tuned %lld, collecting %lld, decoding %lld, first picture %lld, moving %lld",
              tunedMs_.load(), collectingMs_.load(), decodingMs_.load(), s_firstPicture.load(),
              static_cast<long long>(movingMs));
    }
    static void setView(RenderView *view) { s_view = view; }

private:
    using Clock = std::chrono::steady_clock;
    long long since() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    }
    static void picture(u8 *data, int width, int height, void *view, float aspect) {
        if (s_decoding && s_firstPicture < 0)
            s_firstPicture = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s_start).count();
        RenderView::FrameCallback(data, width, height, view, aspect);
    }

    const u32 khz_;
    const Clock::time_point start_;
    std::atomic<bool> stop_{false};
    std::atomic<long long> tunedMs_{-1}, collectingMs_{-1}, decodingMs_{-1};
    std::thread sampler_;
    // Pictures before the engine decodes the new service are the last one's and the stop's.
    static inline std::atomic<bool> s_decoding{false};
    static inline std::atomic<long long> s_firstPicture{-1};
    static inline Clock::time_point s_start;
    static inline RenderView *s_view = nullptr;
};

class Player {
public:
    // The view first, then the middleware and the engine over the stick serving `folder`, paced.
    bool start(const std::string &folder) {
        view_ = std::make_unique<RenderView>(nullptr);
        ZapTimeline::setView(view_.get());
        view_->resize(kViewSize);
        view_->show();
        if (!QTest::qWaitForWindowExposed(view_.get())) return false;
        const long from = zeb::uitest::startPlayerOnStick(folder, kFastRate);
        if (from < 0) return false;
        return zeb::test::UiEventLog::instance().waitForEvent(static_cast<size_t>(from), EVENT_STICK_READY, kStickWaitMs) >= 0;
    }

    static bool scan() {
        zeb::test::UiEventLog &log = zeb::test::UiEventLog::instance();
        const size_t from = log.mark();
        if (SEARCH_SendCmd(SEARCH_CMD_AUTO_LOCK, nullptr, 0) != 1) return false;
        const long end = log.waitUntil(from, [](const zeb::test::UiEventLog::Entry &e) {
            if (e.event == EVENT_SEARCH_END) return true;
            SearchProgressInfo_t info{};
            if (e.event != EVENT_SEARCH_PROGRESS || e.payload.size() != sizeof info) return false;
            std::memcpy(&info, e.payload.data(), sizeof info);
            return info.m_bPercent == 100;
        }, kScanWaitMs);
        return end >= 0 && log.entries(static_cast<size_t>(end))[0].event == EVENT_SEARCH_PROGRESS;
    }

    // Changes to the service and waits for its picture to move in the expected rectangle (± 1
    // pixel); empty when it did, else what the view showed.
    QString zapAndWatch(const dvb_service_t &key, const QRect &expected, bool widthOnly = false) {
        const ZapTimeline timeline(key.m_dwFrqn);
        if (ZAPPER_SendMsg(ZAPPER_CMD_SWITCH_AND_DECODE, &key, sizeof key) != 1) return "the zapper refused";
        QElapsedTimer clock;
        clock.start();
        QImage previous;
        QRect lit;
        while (clock.elapsed() < kPictureWaitMs) {
            QTest::qWait(40);
            const QImage shown = view_->grabFramebuffer().convertToFormat(QImage::Format_RGB888);
            lit = litRect(shown);
            const bool moved = !previous.isNull() && shown != previous;
            previous = shown;
            if (moved && within(lit, expected, 1, widthOnly)) {
                timeline.report(clock.elapsed());
                return {};
            }
        }
        return QString("after %1 ms: lit %2, expected %3").arg(clock.elapsed()).arg(text(lit), text(expected));
    }

private:
    std::unique_ptr<RenderView> view_;
};

dvb_service_t keyOf(u16 onid, u16 tsid, u16 sid) {
    dvb_service_t key{};
    key.m_dwNetId = onid;
    key.m_dwTsId = tsid;
    key.m_dwServiceId = sid;
    service_info_t record{};
    if (CHANNEL_ServiceInfoGet(&key, &record, SERVICE_LIST_ORIGINAL) != 0) return key;
    return record.m_stService;
}

}  // namespace

class TestRenderViewEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void everyDemoServiceShowsInItsShape() { QCOMPARE(zeb::uitest::runChild("demoSetChild", 400000), 0); }
    void theHdCaptureFillsTheWidth() {
        if (zeb::test::streamPath(kHdCapture).empty()) QSKIP("capture not present");
        QCOMPARE(zeb::uitest::runChild("hdCaptureChild", 400000), 0);
    }

    void demoSetChild();
    void hdCaptureChild();
};

void TestRenderViewEndToEnd::demoSetChild() {
    if (!zeb::uitest::isChild()) QSKIP("runs in a child process");
    Player player;
    QVERIFY(player.start(E2E_PLAY_FOLDER));
    QVERIFY(Player::scan());
    const zeb::tsgen::NetworkSpec net = e2e::demoNetwork();
    int watched = 0;
    for (const e2e::DemoService &s : e2e::demoServices()) {
        if (!s.videoPid || !s.valid) continue;
        const zeb::tsgen::ServiceSpec *spec = net.findService(s.sid);
        QVERIFY(spec && spec->video);
        const bool standard = spec->video->width == 720 && spec->video->height == 576;
        const float aspect = standard && !spec->video->wide ? 4.0f / 3.0f : 16.0f / 9.0f;
        const QString failure = player.zapAndWatch(keyOf(s.onid, s.tsid, s.sid), shapeOf(aspect));
        QVERIFY2(failure.isEmpty(), qPrintable(QString("service 0x%1: %2").arg(s.sid, 4, 16, QChar('0')).arg(failure)));
        ++watched;
    }
    QVERIFY(watched >= 5);
}

// A 1080-line H.264 broadcast at square samples: 16:9, full width.
void TestRenderViewEndToEnd::hdCaptureChild() {
    if (!zeb::uitest::isChild()) QSKIP("runs in a child process");
    const std::string capture = zeb::test::streamPath(kHdCapture);
    if (capture.empty()) QSKIP("capture not present");
    const QString folder = zeb::uitest::homePath() + "/capture-stick";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::link(QString::fromStdString(capture), folder + "/474000.ts"));
    QVERIFY(zeb::uitest::writeFile(folder + "/stick.ini", "[474000]\nlock = 1\nstrength = 80\nquality = 70\n"));
    Player player;
    QVERIFY(player.start(folder.toStdString()));
    QVERIFY(Player::scan());
    const u32 count = CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL);
    QVERIFY(count > 0);
    service_info_t service{};
    bool found = false;
    for (u32 i = 0; i < count && !found; ++i) {
        QCOMPARE(CHANNEL_GetServiceInfoFromListByIndex(&service, static_cast<u16>(i)), 0);
        found = service.m_bSerType == CHANNEL_SERVICE_TYPE_TV || service.m_bSerType == CHANNEL_SERVICE_TYPE_HD_TV;
    }
    QVERIFY2(found, "a TV service");
    // A broadcast picture may have black rows: its width is what shows the shape.
    const QString failure = player.zapAndWatch(service.m_stService, QRect(QPoint(0, 0), kViewSize), true);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// As the program's main: the shaders need 4.1 core. The middleware's tasks never end: the process
// ends without the static destructors of what they may still use.
int main(int argc, char **argv) {
    zeb::uitest::prepareEnvironment();
    zeb::uitest::setProgramSurfaceFormat();
    QApplication application(argc, argv);
    TestRenderViewEndToEnd test;
    zeb::uitest::runAndExit(&test, argc, argv);
}

#include "tst_renderview_e2e.moc"
