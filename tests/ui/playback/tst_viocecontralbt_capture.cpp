// The volume control heard: a generated MP2 service played by the engine's audio queue onto the
// capture sink while the control is set to 40, muted, and unmuted. What was captured at 40 is
// 0.4 x ffmpeg's decode within 1 LSB, muted it is silent, unmuted it is 0.4 x again.

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "audio_feed.h"
#include "audio_reference.h"
#include "codec_audio_queue.h"
#include "ks_task.h"
#include "mw_timer.h"
#include "stall_probe.h"
#include "viocecontralbt.h"
#include "zeb_uitest.h"

namespace {

constexpr int kRate = 48000;
constexpr long kWindow = kRate / 2;  // frames compared at a time
constexpr qint64 kPhaseMs = 2200;

struct Capture {
    std::vector<int16_t> pcm;
    std::vector<std::pair<long, double>> periods;  // first frame and play rate of each period
};

// The captured WAVs of the folder with their timing logs, in the order the queues were made.
std::vector<Capture> captures(const QString &dir) {
    std::vector<Capture> out;
    const QStringList wavs = QDir(dir).entryList({"*.wav"}, QDir::Files, QDir::Name);
    for (const QString &wav : wavs) {
        Capture c;
        c.pcm = zeb::test::readStereoPcm((dir + "/" + wav).toStdString());
        QFile log(dir + "/" + wav.chopped(4) + ".log");
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : log.readAll().split('\n')) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                if (fields.size() == 3) c.periods.push_back({fields[1].toLong(), fields[2].toDouble()});
            }
        }
        out.push_back(std::move(c));
    }
    return out;
}

// Whether the frames [from, to) were all played at rate 1.0 (the rate control may bend the rest).
bool atRateOne(const Capture &c, long from, long to) {
    for (size_t i = 0; i < c.periods.size(); ++i) {
        const long end = i + 1 < c.periods.size() ? c.periods[i + 1].first : LONG_MAX;
        if (end > from && c.periods[i].first < to && c.periods[i].second != 1.0) return false;
    }
    return true;
}

// The longest run of silent stereo frames: first frame and length.
std::pair<long, long> longestSilence(const std::vector<int16_t> &pcm) {
    long bestFrom = 0, best = 0, from = 0;
    const long frames = static_cast<long>(pcm.size() / 2);
    for (long f = 0; f <= frames; ++f) {
        if (f < frames && pcm[2 * f] == 0 && pcm[2 * f + 1] == 0) continue;
        if (f - from > best) best = f - from, bestFrom = from;
        from = f + 1;
    }
    return {bestFrom, best};
}

enum class Heard { Matches, Differs, NothingAtRateOne };

// Whether some half second of the frames [from, to) played at rate 1.0 is found in the reference
// within 1 LSB.
Heard someWindowMatches(const Capture &c, long from, long to, const std::vector<int16_t> &reference) {
    Heard heard = Heard::NothingAtRateOne;
    for (long at = from; at + kWindow <= to; at += kWindow / 2) {
        if (!atRateOne(c, at, at + kWindow)) continue;
        const std::vector<int16_t> window(c.pcm.begin() + 2 * at, c.pcm.begin() + 2 * (at + kWindow));
        if (zeb::test::findStretch(reference, window, 1) >= 0) return Heard::Matches;
        heard = Heard::Differs;
    }
    return heard;
}

}  // namespace

class TestVioceContralBtCapture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fortyThenMutedThenUnmuted();

private:
    QTemporaryDir dir_;
    QString captures_;
};

void TestVioceContralBtCapture::initTestCase() {
    QVERIFY(dir_.isValid());
    captures_ = dir_.filePath("capture");
    QVERIFY(QDir().mkpath(captures_));
    qputenv("ZEB_AUDIO_OUTPUT", ("capture:" + captures_).toUtf8());
    KS_OSInitialise();
    TIMER_Init();
    QCOMPARE(MC_Codec_AudioQueueInit(), 0);
}

void TestVioceContralBtCapture::fortyThenMutedThenUnmuted() {
    const std::string ts = ZEB_MP2_SERVICE_TS;
    const std::string folder = dir_.path().toStdString();
    std::vector<int16_t> reference = zeb::test::ffmpegStereoPcm(ts, folder, "0:a:0");
    QVERIFY(!reference.empty());
    for (int16_t &s : reference) s = static_cast<int16_t>(std::lrint(s * 0.4));
    zeb::test::AudioTrack track = zeb::test::audioTrackOfTs(ts, 0);
    QCOMPARE(int(track.streamType), 0x03);
    // 3.3 phases of the track.
    const int64_t end = track.chunks.front().pts + (3 * kPhaseMs + 700) * 27000;
    track.chunks.erase(std::remove_if(track.chunks.begin(), track.chunks.end(),
                                      [end](const zeb::test::AudioChunk &c) { return c.pts > end; }),
                       track.chunks.end());

    VioceContralBt control(nullptr);
    auto *mute = control.findChild<QPushButton *>(QStringLiteral("volumeup"));
    QVERIFY(mute);
    control.SetVolume(40);
    QCOMPARE(MC_Codec_GetVolume(), 40);

    zeb::test::StallProbe probe;
    QVERIFY(zeb::test::startCompressedOutput(20000));
    zeb::test::AudioFeeder feeder(_codec_audio_auxinfo_fifo);
    std::thread engine([&] { feeder.play(track.chunks); });
    QTest::qWait(kPhaseMs);
    mute->setChecked(true);
    QCOMPARE(MC_Codec_GetVolume(), 0);
    QTest::qWait(kPhaseMs);
    mute->setChecked(false);
    QCOMPARE(MC_Codec_GetVolume(), 40);
    engine.join();
    QTest::qWait(800);
    QCOMPARE(MC_Codec_AudioQueueSendMsg(AUDIOQUEUE_MSG_STOP, nullptr, 0), 1);
    QTRY_COMPARE_WITH_TIMEOUT(_codec_GetAudioQueuePts(), i64{-1}, 2000);
    QTest::qWait(100);
    probe.finish();
    QCOMPARE(feeder.failures(), 0);

    const std::vector<Capture> wavs = captures(captures_);
    QCOMPARE(wavs.size(), size_t{1});
    const Capture &c = wavs[0];
    const auto [silentFrom, silent] = longestSilence(c.pcm);
    // Muted for 2.2 s; on a loaded machine the feed falls behind and less of it is played. The tone
    // is never exactly zero for a quarter of a second.
    QVERIFY2(silent >= kRate / 4, qPrintable(QString("longest silence %1 frames").arg(silent)));
    // A decoder starting on a stream differs from ffmpeg's for its first frames.
    const Heard before = someWindowMatches(c, 4096, silentFrom, reference);
    const Heard after = someWindowMatches(c, silentFrom + silent, static_cast<long>(c.pcm.size() / 2), reference);
    // Sanitizer builds, and a machine that holds the feed back, play too slowly for the rate to
    // stay at 1.0 throughout.
    if ((!zeb::test::kTimingChecked || probe.stalled()) &&
        (before == Heard::NothingAtRateOne || after == Heard::NothingAtRateOne)) {
        QSKIP(qPrintable(QString("too little played at rate 1.0 (threads held back up to %1 ms at once, %2 ms within a second)")
                              .arg(probe.longestMs())
                              .arg(probe.worstSecondMs())));
    }
    QVERIFY2(before == Heard::Matches,
             before == Heard::Differs ? "before the mute: not 0.4 x ffmpeg's decode" : "before the mute: nothing at rate 1.0");
    QVERIFY2(after == Heard::Matches,
             after == Heard::Differs ? "after the unmute: not 0.4 x ffmpeg's decode" : "after the unmute: nothing at rate 1.0");
}

// The engine's tasks never end: the process ends without the static destructors of what they may
// still use.
int main(int argc, char **argv) {
    zeb::uitest::prepareEnvironment();
    QApplication application(argc, argv);
    TestVioceContralBtCapture test;
    zeb::uitest::runAndExit(&test, argc, argv);
}

#include "tst_viocecontralbt_capture.moc"
