// The subtitle overlay end to end: the bridge, a video view and the overlay stacked as the window
// stacks them, the demo set on the paced virtual stick. A service's DVB subtitles and another's
// teletext subtitle page are opened as the media panel opens them (play task command 5 with the
// entry of event 12); the window on the screen is grabbed every few milliseconds beside the
// engine's audio clock, which paces picture and subtitles alike. The middleware starts once per
// process: the case runs in a child.

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QScreen>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "channel.h"
#include "codec_audio_queue.h"
#include "e2e_demo.h"
#include "play.h"
#include "renderview.h"
#include "search.h"
#include "stall_probe.h"
#include "stick_pass.h"
#include "subtitle_cues.h"
#include "ts_packet.h"
#include "tst_e2e_player.h"
#include "tst_renderview_support.h"
#include "ui_event_log.h"
#include "zapper.h"
#include "zeb_test.h"
#include "zeb_uitest.h"
#include "zebcontroller.h"
#include "zebupmediaview.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr QSize kViewSize(1280, 720);
constexpr int kStickWaitMs = 20000;
constexpr int kScanWaitMs = 180000;
constexpr int kZapWaitMs = 20000;
constexpr unsigned kFastRate = 40000000;
constexpr i64 kPtsPerMs = 90;
constexpr i64 kCueSeconds = 3;
// The engine's display round runs every 50 ms with the audio clock as it stands: it hands a
// picture over at its time or up to a round later, and the round's own work and wake-up on a loaded
// machine add a little.
constexpr i64 kDisplayTickMs = 50;
constexpr i64 kWakeUpMs = 20;
// From the hand-over to the screen: the overlay's drawing thread and its repaint, which the window
// composes with the video view's (every 41 ms). Over 84 cues it was at least 0 to 32 ms (not there
// at the look before) and at most 15 to 85 ms (there by the look that saw it, a grab and a 10 ms
// wait later): a repaint and 20 ms allowed.
constexpr i64 kRepaintMs = 41;
constexpr i64 kOverlayMs = kRepaintMs + 20;
// The engine's clock read beside a look and the round's clock differ by the rounding of the
// millisecond clocks they are carried on with.
constexpr i64 kClockRoundingMs = 1;
// Sanitizer builds run several times slower: there what shows is checked, not how well it kept time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kTimingChecked = false;
#else
constexpr bool kTimingChecked = true;
#endif

i64 ptsOf(const u8 *pes, size_t size) {
    if (size < 14 || !(pes[7] & 0x80)) return -1;
    const u8 *t = pes + 9;
    return i64{(t[0] >> 1) & 7} << 30 | i64{t[1]} << 22 | i64{t[2] >> 1} << 15 | i64{t[3]} << 7 | t[4] >> 1;
}

// The PES packets of one PID in a transport stream file.
std::vector<std::vector<u8>> pesOfPid(const std::string &ts, u16 pid) {
    std::vector<std::vector<u8>> out;
    bool open = false;
    for (size_t at = 0; at + 188 <= ts.size(); at += 188) {
        const auto *p = reinterpret_cast<const u8 *>(ts.data() + at);
        const zeb::ts::TsPacketView packet(p);
        if (packet.pid() != pid || !packet.hasPayload()) continue;
        const size_t offset = packet.payloadOffset();
        if (offset >= 188) continue;
        if (packet.payloadUnitStart()) {
            out.emplace_back();
            open = true;
        }
        if (open) out.back().insert(out.back().end(), p + offset, p + 188);
    }
    return out;
}

// A display set of the generated DVB subtitles: when, and the region it shows (none for a set that
// clears), in the display's coordinates.
struct DisplaySet {
    i64 pts;
    QRect region;
    QSize display{720, 576};
};

std::vector<DisplaySet> displaySetsOf(const std::string &ts, u16 pid) {
    std::vector<DisplaySet> sets;
    for (const std::vector<u8> &pes : pesOfPid(ts, pid)) {
        if (pes.size() < 14) continue;
        DisplaySet set{ptsOf(pes.data(), pes.size()), {}};
        std::vector<std::pair<int, QPoint>> placed;
        std::vector<std::pair<int, QSize>> sizes;
        for (size_t s = 9 + pes[8] + 2; s + 6 <= pes.size() && pes[s] == 0x0F;) {
            const u8 type = pes[s + 1];
            const size_t length = pes[s + 4] << 8 | pes[s + 5];
            const u8 *d = &pes[s + 6];
            if (s + 6 + length > pes.size()) break;
            if (type == 0x10)
                for (size_t r = 2; r + 6 <= length; r += 6) placed.push_back({d[r], QPoint(d[r + 2] << 8 | d[r + 3], d[r + 4] << 8 | d[r + 5])});
            if (type == 0x11 && length >= 6) sizes.push_back({d[0], QSize(d[2] << 8 | d[3], d[4] << 8 | d[5])});
            if (type == 0x14 && length >= 5) set.display = QSize((d[1] << 8 | d[2]) + 1, (d[3] << 8 | d[4]) + 1);
            s += 6 + length;
        }
        for (const auto &[id, at] : placed)
            for (const auto &[sized, size] : sizes)
                if (sized == id) set.region |= QRect(at, size);
        if (set.pts >= 0) sets.push_back(set);
    }
    return sets;
}

// A rectangle of the display scaled to the overlay, as the overlay stretches the display.
QRect scaled(const QRect &r, const QSize &display) {
    const double sx = double(kViewSize.width()) / display.width(), sy = double(kViewSize.height()) / display.height();
    return QRect(QPoint(int(r.left() * sx), int(r.top() * sy)), QPoint(int((r.right() + 1) * sx) - 1, int((r.bottom() + 1) * sy) - 1));
}

// One look at the screen: the engine's clock around the grab (90 kHz, -1 while none) and where the
// subtitles' full white ink lies in the lower third. The picture under them has no pure white there.
struct Sample {
    qint64 ms;
    Clock::time_point start;
    Clock::time_point end;
    i64 before;
    i64 after;
    QRect ink;
    int inkPixels;
};

i64 clockPts() {
    const i64 c = _codec_GetAudioQueuePts();
    return c < 0 ? -1 : c / 300;
}

// What the bridge was handed, when, at which clock: a picture (its display, place and size) or a
// box that clears.
struct Handed {
    Clock::time_point at;
    i64 clock;
    bool draw;
    QSize display;
    QRect picture;
};

class Screen {
public:
    explicit Screen(QWidget *window) : window_(window) { timer_.start(); }

    Sample take() {
        Sample s{};
        s.start = Clock::now();
        s.before = clockPts();
        const QImage shot = window_->screen()->grabWindow(window_->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        s.after = clockPts();
        s.end = Clock::now();
        s.ms = timer_.elapsed();
        int left = shot.width(), top = shot.height(), right = -1, bottom = -1;
        for (int y = shot.height() * 2 / 3; y < shot.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
            for (int x = 0; x < shot.width(); ++x) {
                if ((row[x] & 0xFFFFFF) != 0xFFFFFF) continue;
                ++s.inkPixels;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (right >= 0) s.ink = QRect(QPoint(left, top), QPoint(right, bottom));
        last_ = shot;
        return s;
    }
    // Samples for `ms`, a look every 10 ms or as fast as the grabs go.
    std::vector<Sample> watch(int ms) {
        std::vector<Sample> out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QTest::qWait(10);
            out.push_back(take());
        }
        return out;
    }
    const QImage &last() const { return last_; }

private:
    QWidget *window_;
    QElapsedTimer timer_;
    QImage last_;
};

// Text ink: over a few hundred pixels; none: under the few the picture may have.
constexpr int kShownInk = 300;
constexpr int kNoInk = 20;
bool shows(const Sample &s) { return s.inkPixels >= kShownInk; }
bool blank(const Sample &s) { return s.inkPixels <= kNoInk; }

// A change on the screen, between two looks.
struct Change {
    bool appeared;
    const Sample *last;  // the look before, without the change
    const Sample *first;  // the look with it
};

std::vector<Change> changesOf(const std::vector<Sample> &samples) {
    std::vector<Change> out;
    const Sample *previous = nullptr;
    for (const Sample &s : samples) {
        if (!shows(s) && !blank(s)) continue;  // a partial repaint caught in the grab
        if (previous && shows(*previous) != shows(s)) out.push_back({shows(s), previous, &s});
        previous = &s;
    }
    return out;
}

class Player {
public:
    // As the window: the bridge registered first, the video view in its own widget, the overlay made
    // after the bridge's registration over both, connected directly.
    bool start(const std::string &folder) {
        controller_ = std::make_unique<ZebController>();
        controller_->RegisterCallbacks();
        window_ = std::make_unique<QWidget>();
        window_->setFixedSize(kViewSize);
        auto *videoView = new QWidget(window_.get());
        auto *layout = new QHBoxLayout;
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new RenderView(videoView));
        videoView->setLayout(layout);
        videoView->setGeometry(QRect(QPoint(0, 0), kViewSize));
        overlay_ = new ZebUpMediaView(window_.get());
        // Seen before the overlay takes the picture (its slot frees it).
        QObject::connect(controller_.get(), &ZebController::DrawSubtitleBmp, controller_.get(),
                         [this](ushort w, ushort h, ushort x, ushort y, qint64 size, void *png) {
                             QImage picture;
                             picture.loadFromData(static_cast<const uchar *>(png), static_cast<int>(size));
                             std::lock_guard<std::mutex> hold(lock_);
                             handed_.push_back({Clock::now(), clockPts(), true, QSize(w, h), QRect(QPoint(x, y), picture.size())});
                         },
                         Qt::DirectConnection);
        QObject::connect(controller_.get(), &ZebController::TransparentBoxSig, controller_.get(),
                         [this](Rect_T *) {
                             std::lock_guard<std::mutex> hold(lock_);
                             handed_.push_back({Clock::now(), clockPts(), false, {}, {}});
                         },
                         Qt::DirectConnection);
        if (!QObject::connect(controller_.get(), SIGNAL(DrawSubtitleBitmap(ushort,ushort,ushort,ushort,Bitmap_T*)), overlay_,
                              SLOT(DrawBitmapSlot(ushort,ushort,ushort,ushort,Bitmap_T*)), Qt::DirectConnection) ||
            !QObject::connect(controller_.get(), SIGNAL(DrawSubtitleBmp(ushort,ushort,ushort,ushort,qlonglong,void*)), overlay_,
                              SLOT(DrawBitmapSlot(ushort,ushort,ushort,ushort,qlonglong,void*)), Qt::DirectConnection) ||
            !QObject::connect(controller_.get(), SIGNAL(TransparentBoxSig(Rect_T*)), overlay_, SLOT(DrawTransparentBox(Rect_T*)),
                              Qt::DirectConnection))
            return false;
        videoView->show();
        overlay_->setFixedSize(kViewSize);
        overlay_->move(0, 0);
        overlay_->show();
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get())) return false;
        screen_ = std::make_unique<Screen>(window_.get());

        const long from = zeb::uitest::startPlayerOnStick(folder, kFastRate);
        if (from < 0) return false;
        return waitForLog(static_cast<size_t>(from), [](const zeb::test::UiEventLog::Entry &e) { return e.event == EVENT_STICK_READY; },
                          kStickWaitMs);
    }

    bool scan() {
        zeb::test::UiEventLog &log = zeb::test::UiEventLog::instance();
        const size_t from = log.mark();
        if (SEARCH_SendCmd(SEARCH_CMD_AUTO_LOCK, nullptr, 0) != 1) return false;
        // Done at 100 %; the end event comes only for a scan that stopped early.
        return waitForLog(from, [](const zeb::test::UiEventLog::Entry &e) {
            SearchProgressInfo_t info{};
            if (e.event != EVENT_SEARCH_PROGRESS || e.payload.size() != sizeof info) return false;
            std::memcpy(&info, e.payload.data(), sizeof info);
            return info.m_bPercent == 100;
        }, kScanWaitMs);
    }

    // Changes to the service as the window does (the overlay closed on a change of service) and
    // waits for its choice of `kind` on `pid` in event 12 and for the audio clock.
    QString zap(u16 onid, u16 tsid, u16 sid, u32 kind, u16 pid, MoreInfoEntry_t *choice) {
        dvb_service_t key{};
        key.m_dwNetId = onid;
        key.m_dwTsId = tsid;
        key.m_dwServiceId = sid;
        service_info_t record{};
        if (CHANNEL_ServiceInfoGet(&key, &record, SERVICE_LIST_ORIGINAL) != 0) return "not in the list";
        zeb::test::UiEventLog &log = zeb::test::UiEventLog::instance();
        const size_t from = log.mark();
        if (ZAPPER_SendMsg(ZAPPER_CMD_SWITCH_AND_DECODE, &record.m_stService, sizeof record.m_stService) != 1) return "the zapper refused";
        overlay_->CloseTeleTextObject();
        *choice = {};
        const bool offered = waitForLog(from, [&](const zeb::test::UiEventLog::Entry &e) {
            MoreInfo_t all{};
            if (e.event != EVENT_MORE_ES_INFO || e.payload.size() != sizeof all) return false;
            std::memcpy(&all, e.payload.data(), sizeof all);
            for (u16 i = 0; i < all.count && i < MORE_INFO_MAX; ++i)
                if (all.entries[i].kind == kind && all.entries[i].pid == pid) *choice = all.entries[i];
            return choice->pid == pid;
        }, kZapWaitMs);
        if (!offered) return "event 12 did not offer the subtitles";
        QElapsedTimer t;
        t.start();
        while (clockPts() < 0 && t.elapsed() < kZapWaitMs) QTest::qWait(20);
        return clockPts() < 0 ? "no audio clock" : QString();
    }

    // Waits up to a cue's period for a cue on the screen.
    bool waitForCue() {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 4500) {
            if (shows(screen_->take())) return true;
            QTest::qWait(10);
        }
        return false;
    }
    ZebUpMediaView *overlay() const { return overlay_; }
    Screen &screen() { return *screen_; }
    std::vector<Handed> handed() {
        std::lock_guard<std::mutex> hold(lock_);
        return handed_;
    }

private:
    // Keeps the event loop running: the view paints meanwhile.
    static bool waitForLog(size_t from, const std::function<bool(const zeb::test::UiEventLog::Entry &)> &match, int ms) {
        QElapsedTimer t;
        t.start();
        do {
            for (const zeb::test::UiEventLog::Entry &e : zeb::test::UiEventLog::instance().entries(from))
                if (match(e)) return true;
            QTest::qWait(20);
        } while (t.elapsed() < ms);
        return false;
    }

    std::unique_ptr<ZebController> controller_;
    std::unique_ptr<QWidget> window_;
    ZebUpMediaView *overlay_ = nullptr;
    std::unique_ptr<Screen> screen_;
    std::mutex lock_;
    std::vector<Handed> handed_;
};

QString text(const QRect &r) { return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// Whether the ink lies within the expected place (a pixel of rounding on each side) and fills a
// good part of its height, centred across it as the generator centres its text.
QString placeOf(const Sample &s, const QRect &expected) {
    const bool inside = expected.adjusted(-1, -1, 1, 1).contains(s.ink);
    const bool tall = s.ink.height() >= expected.height() / 3;
    const bool centred = std::abs(s.ink.center().x() - expected.center().x()) <= expected.width() / 20;
    if (inside && tall && centred) return {};
    return QString("ink at %1, expected within %2").arg(text(s.ink), text(expected));
}

}  // namespace

class TestZebUpMediaViewEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void subtitlesShowOverThePicture() { QCOMPARE(zeb::uitest::runChild("subtitlesChild", 400000), 0); }

    void subtitlesChild();
};

void TestZebUpMediaViewEndToEnd::subtitlesChild() {
    if (!zeb::uitest::isChild()) QSKIP("runs in a child process");
    const zeb::tsgen::NetworkSpec net = e2e::demoNetwork();
    const zeb::tsgen::ServiceSpec *dvb = nullptr;
    const zeb::tsgen::ServiceSpec *teletext = nullptr;
    for (const zeb::tsgen::ServiceSpec &s : net.services) {
        if (!dvb && s.video && !s.subtitles.empty()) dvb = &s;
        if (!teletext && s.video && s.teletext && s.teletext->subtitlePage) teletext = &s;
    }
    QVERIFY(dvb && teletext);
    const zeb::tsgen::MuxSpec *dvbMux = net.findMux(dvb->mux);
    const zeb::tsgen::MuxSpec *teletextMux = net.findMux(teletext->mux);
    const std::string dvbTs = zeb::test::readFile(std::string(E2E_PLAY_FOLDER) + "/" + dvbMux->file);
    const std::vector<DisplaySet> sets = displaySetsOf(dvbTs, dvb->subtitles[0].pid);
    std::vector<DisplaySet> cues;
    for (size_t i = 0; i + 1 < sets.size(); ++i) {
        if (sets[i].region.isEmpty() || !sets[i + 1].region.isEmpty()) continue;
        QCOMPARE(sets[i + 1].pts - sets[i].pts, kCueSeconds * 90000);
        cues.push_back(sets[i]);
    }
    QVERIFY2(cues.size() >= 3, "the generated file has three cues");
    // Every cue's picture has the same size and place: where the overlay must show each.
    for (const DisplaySet &c : cues) QCOMPARE(c.region, cues.front().region);
    const QRect region = scaled(cues.front().region, cues.front().display);
    // The teletext subtitle page changes with the same cues, counted from its stream's first PTS.
    const std::string teletextTs = zeb::test::readFile(std::string(E2E_PLAY_FOLDER) + "/" + teletextMux->file);
    const std::vector<std::vector<u8>> frames = pesOfPid(teletextTs, teletext->teletext->pid);
    QVERIFY(frames.size() > 2);
    const i64 firstFrame = ptsOf(frames.front().data(), frames.front().size());
    const i64 lastFrame = ptsOf(frames.back().data(), frames.back().size());
    std::vector<i64> rowCues;
    for (const zeb::tsgen::SubtitleCue &c : zeb::tsgen::subtitleCues(static_cast<int>((lastFrame - firstFrame) / 90000 + 1)))
        rowCues.push_back(firstFrame + static_cast<i64>(c.start * 90000));
    QVERIFY(rowCues.size() >= 3);
    const i64 rowPass = e2e::passTicks90(std::string(E2E_PLAY_FOLDER) + "/" + teletextMux->file);
    QVERIFY(rowPass > 0);

    Player player;
    QVERIFY(player.start(E2E_PLAY_FOLDER));
    QVERIFY(player.scan());

    // DVB subtitles.
    MoreInfoEntry_t choice{};
    QString failure = player.zap(net.originalNetworkId, dvbMux->transportStreamId, dvb->serviceId, MORE_INFO_SUBTITLE,
                                 dvb->subtitles[0].pid, &choice);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const std::vector<Sample> before = player.screen().watch(2000);
    for (const Sample &s : before) QVERIFY2(blank(s), qPrintable(QString("white ink before any subtitle: %1").arg(s.inkPixels)));
    // The clock when they open: the last known one (it may be gone for a moment).
    i64 opened = -1;
    for (const Sample &s : before) opened = std::max(opened, s.after);
    QVERIFY(opened >= 0);
    QCOMPARE(PLAY_SendMsg(PLAY_CMD_SUBTITLE_OPEN, &choice, sizeof choice), 1);
    // Past the file's loop at 20 s: seven cue times.
    zeb::test::StallProbe probe;
    const std::vector<Sample> samples = player.screen().watch(28000);
    probe.finish();
    // A display round the machine held back comes that much later.
    const i64 heldBackMs = probe.longestMs();
    // Shows come 4 s apart, and so do clears: the nearest within 1.5 s is the one.
    const auto cueAt = [&](i64 pts, i64 offset) -> const DisplaySet * {
        for (const DisplaySet &c : cues)
            if (std::abs(pts - (c.pts + offset)) < 1500 * kPtsPerMs) return &c;
        return nullptr;
    };
    const std::vector<Handed> handed = player.handed();
    // The stick's next pass through the file carries the clock on: the cues of a later pass come
    // at times past the file's, and are not timed.
    i64 passEnd = 0;
    for (const DisplaySet &c : cues) passEnd = std::max(passEnd, c.pts + kCueSeconds * 90000 + 1500 * kPtsPerMs);
    int shown = 0, cleared = 0, appeared = 0, went = 0;
    QStringList late;
    for (const Change &c : changesOf(samples)) {
        // The first picture over the video sets up the window's composition of the two: not timed.
        const bool first = c.appeared && appeared++ == 0;
        went += !c.appeared;
        if (c.appeared) {
            const QString place = placeOf(*c.first, region);
            QVERIFY2(place.isEmpty(), qPrintable(place));
        }
        // What the bridge was handed last before the look that saw the change.
        const Handed *cause = nullptr;
        for (const Handed &h : handed)
            if (h.draw == c.appeared && h.at <= c.first->end) cause = &h;
        QVERIFY2(cause, "a change on the screen the bridge was not asked for");
        if (cause->clock > passEnd) continue;
        const i64 offset = c.appeared ? 0 : kCueSeconds * 90000;
        const DisplaySet *cue = cueAt(cause->clock, offset);
        if (!cue) {
            if (kTimingChecked) late << QString("a subtitle %1 at clock %2, no cue within 1.5 s").arg(c.appeared ? "appeared" : "went").arg(cause->clock);
            continue;
        }
        // A cue whose display set was sent (1.2 s ahead) before the subtitles opened may be missed
        // or late: left out.
        if (cue->pts < opened + 2000 * kPtsPerMs) continue;
        const i64 due = cue->pts + offset;
        const auto ms = [](i64 pts) { return static_cast<long long>(pts >= 0 ? pts / kPtsPerMs : -((-pts + kPtsPerMs - 1) / kPtsPerMs)); };
        // The engine's share: the bridge was handed it at this clock, on its time or within a round.
        const i64 handedAfter = cause->clock - due;
        // On the screen: not yet at the look before (at its clock or later), there by the end of the
        // look with it.
        const i64 notYet = c.last->before - due;
        const i64 seenBy = c.first->after - due;
        qInfo("cue at PTS %lld %s: handed over %lld ms after its time, on the screen %lld to %lld ms after it",
              static_cast<long long>(cue->pts), c.appeared ? "showed" : "went", ms(handedAfter), ms(notYet), ms(seenBy));
        if (kTimingChecked && (handedAfter < -kClockRoundingMs * kPtsPerMs || handedAfter > (kDisplayTickMs + kWakeUpMs + heldBackMs) * kPtsPerMs))
            late << QString("PTS %1 handed over %2 ms after its time").arg(due).arg(ms(handedAfter));
        if (kTimingChecked && c.first->after >= 0 && seenBy < -kClockRoundingMs * kPtsPerMs)
            late << QString("PTS %1 on the screen %2 ms before its time").arg(due).arg(-ms(seenBy));
        if (kTimingChecked && !first && c.last->before >= 0 && notYet > (kDisplayTickMs + kWakeUpMs + kOverlayMs + heldBackMs) * kPtsPerMs)
            late << QString("PTS %1 not on the screen %2 ms after its time").arg(due).arg(ms(notYet));
        ++(c.appeared ? shown : cleared);
    }
    QVERIFY2(late.isEmpty(), qPrintable(late.join("; ") + QString(" (threads held back up to %1 ms)").arg(heldBackMs)));
    // The first cue may be missed, those of the file's next pass are not timed.
    QVERIFY2(appeared >= 4 && went >= 3 && (!kTimingChecked || (shown >= 2 && cleared >= 2)),
             qPrintable(QString("%1 cues shown, %2 of them timed; %3 cleared, %4 timed").arg(appeared).arg(shown).arg(went).arg(cleared)));

    // The media panel's close while a cue shows: the overlay clears, and the engine's subtitles are
    // closed, so no later cue comes.
    QVERIFY2(player.waitForCue(), "a DVB cue on the screen before the close");
    player.overlay()->CloseTeleTextObject();
    QTest::qWait(50);
    for (const Sample &s : player.screen().watch(5000)) QVERIFY2(blank(s), "CloseTeleTextObject cleared the overlay for good");

    // Teletext subtitles on another service.
    failure = player.zap(net.originalNetworkId, teletextMux->transportStreamId, teletext->serviceId, MORE_INFO_TELETEXT_SUBTITLE,
                         teletext->teletext->pid, &choice);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const size_t handedFrom = player.handed().size();
    QCOMPARE(PLAY_SendMsg(PLAY_CMD_SUBTITLE_OPEN, &choice, sizeof choice), 1);
    const std::vector<Sample> rows = player.screen().watch(12000);
    const std::vector<Handed> rowsHanded = player.handed();
    QRect place;
    for (size_t i = handedFrom; i < rowsHanded.size(); ++i)
        if (rowsHanded[i].draw) place |= scaled(rowsHanded[i].picture, rowsHanded[i].display);
    QVERIFY2(!place.isEmpty(), "the teletext subtitle rows reached the bridge");
    int rowsShown = 0, rowsCleared = 0;
    qint64 shownAt = -1;
    for (const Change &c : changesOf(rows)) {
        if (c.appeared) {
            QVERIFY2(place.adjusted(-1, -1, 1, 1).contains(c.first->ink),
                     qPrintable(QString("ink at %1, the rows at %2").arg(text(c.first->ink), text(place))));
            shownAt = c.first->ms;
            ++rowsShown;
            // The engine shows teletext rows as they are decoded, not by their PTS: the generator sends
            // them 600 ms ahead. Within a second of its cue, then.
            // The stick's later passes carry the clock on: a cue comes again a pass later.
            const i64 clock = c.first->after;
            i64 nearest = rowCues.front();
            for (i64 pass = 0; pass < 4; ++pass)
                for (i64 cue : rowCues)
                    if (std::abs(cue + pass * rowPass - clock) < std::abs(nearest - clock)) nearest = cue + pass * rowPass;
            const i64 offMs = (clock - nearest) / kPtsPerMs;
            if (clock >= 0)
                qInfo("teletext cue at PTS %lld on the screen %lld ms after its time", static_cast<long long>(nearest),
                      static_cast<long long>(offMs));
            if (kTimingChecked && clock >= 0) QVERIFY2(std::abs(offMs) <= 1000, qPrintable(QString("teletext rows %1 ms off their cue").arg(offMs)));
        } else if (shownAt >= 0) {
            // Each cue's rows stay for its three seconds.
            const qint64 lasted = c.first->ms - shownAt;
            qInfo("teletext cue shown for %lld ms", static_cast<long long>(lasted));
            QVERIFY2(!kTimingChecked || std::abs(lasted - kCueSeconds * 1000) <= 500, qPrintable(QString("shown for %1 ms").arg(lasted)));
            ++rowsCleared;
        }
    }
    QVERIFY2(rowsShown >= 2 && rowsCleared >= 1, qPrintable(QString("%1 teletext cues shown, %2 cleared").arg(rowsShown).arg(rowsCleared)));

    // A zap as the window zaps, while a cue shows: the overlay clears and stays clear.
    QVERIFY2(player.waitForCue(), "a teletext cue on the screen before the zap");
    failure = player.zap(net.originalNetworkId, dvbMux->transportStreamId, dvb->serviceId, MORE_INFO_SUBTITLE, dvb->subtitles[0].pid,
                         &choice);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    for (const Sample &s : player.screen().watch(5000)) QVERIFY2(blank(s), "the zap cleared the overlay for good");
}

// As the program's main: the shaders need 4.1 core. The middleware's tasks never end: the process
// ends without the static destructors of what they may still use.
int main(int argc, char **argv) {
    zeb::uitest::prepareEnvironment();
    zeb::uitest::setProgramSurfaceFormat();
    QApplication application(argc, argv);
    TestZebUpMediaViewEndToEnd test;
    zeb::uitest::runAndExit(&test, argc, argv);
}

#include "tst_zebupmediaview_e2e.moc"
