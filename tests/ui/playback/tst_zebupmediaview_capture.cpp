// The subtitle overlay over a real capture: the engine decodes each PES packet of
// pes/dvbsub-terrestrial-sd.pes into PNGs, its display round hands them through the bridge's
// encoded-picture callback to the overlay, connected as the window connects it. After each display
// set the overlay's 720 x 576 picture must equal libavcodec's rects of that set drawn at their
// places on a transparent canvas.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "dvbsub_pes.h"
#include "mw_event.h"
#include "st_api.h"
#include "st_dvbsub.h"
#include "st_frame.h"
#include "st_subtitle_ring.h"
#include "zeb_test.h"
#include "zeb_uitest.h"
#include "zebcontroller.h"
#include "zebupmediaview.h"

namespace {

using Bytes = std::vector<u8>;
using zeb::test::firstPage;
using zeb::test::isAcquisitionPoint;
using zeb::test::pesPackets;
constexpr QSize kDisplay(720, 576);

i64 ptsOf(const Bytes &pes) {
    if (pes.size() < 14 || !(pes[7] & 0x80)) return -1;
    const u8 *t = &pes[9];
    return i64{(t[0] >> 1) & 7} << 30 | i64{t[1]} << 22 | i64{t[2] >> 1} << 15 | i64{t[3]} << 7 | t[4] >> 1;
}

// libavcodec's dvbsub decoder (compute_clut off): the display set a packet ends, drawn on a
// transparent display-sized canvas.
class Reference {
public:
    Reference() {
        av_log_set_level(AV_LOG_QUIET);
        const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_DVB_SUBTITLE);
        ctx_ = avcodec_alloc_context3(codec);
        av_opt_set_int(ctx_, "compute_clut", 0, AV_OPT_SEARCH_CHILDREN);
        ok_ = codec && avcodec_open2(ctx_, codec, nullptr) == 0;
        packet_ = av_packet_alloc();
    }
    ~Reference() {
        av_packet_free(&packet_);
        avcodec_free_context(&ctx_);
    }
    bool ok() const { return ok_; }

    // 1 and the canvas when the packet ends a display set, 0 when not, -1 when it failed.
    int decode(const Bytes &pes, QImage *canvas, int *rects) {
        const size_t payload = std::min(size_t{9} + pes[8] + 2, pes.size());
        Bytes data(pes.begin() + static_cast<long>(payload), pes.end());
        data.resize(data.size() + AV_INPUT_BUFFER_PADDING_SIZE);
        packet_->data = data.data();
        packet_->size = static_cast<int>(data.size() - AV_INPUT_BUFFER_PADDING_SIZE);
        AVSubtitle sub{};
        int got = 0;
        if (avcodec_decode_subtitle2(ctx_, &sub, &got, packet_) < 0) return -1;
        if (!got) return 0;
        *canvas = QImage(kDisplay, QImage::Format_ARGB32);
        canvas->fill(Qt::transparent);
        *rects = 0;
        for (unsigned i = 0; i < sub.num_rects; ++i) {
            const AVSubtitleRect *r = sub.rects[i];
            if (r->w <= 0 || r->h <= 0) continue;
            ++*rects;
            const auto *palette = reinterpret_cast<const uint32_t *>(r->data[1]);
            for (int y = 0; y < r->h && r->y + y < kDisplay.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(canvas->scanLine(r->y + y));
                for (int x = 0; x < r->w && r->x + x < kDisplay.width(); ++x)
                    line[r->x + x] = palette[r->data[0][y * r->linesize[0] + x]];  // ARGB, as QRgb
            }
        }
        avsubtitle_free(&sub);
        return 1;
    }

private:
    AVCodecContext *ctx_ = nullptr;
    AVPacket *packet_ = nullptr;
    bool ok_ = false;
};

// What differs between the overlay's picture and the reference; empty when alpha is equal
// everywhere and RGB within 1 where alpha > 0.
QString difference(const QImage &ours, const QImage &theirs) {
    int alphaDiffers = 0, worstRgb = 0;
    QPoint firstAlpha;
    QRgb firstOurs = 0, firstTheirs = 0;
    for (int y = 0; y < theirs.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(ours.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(theirs.constScanLine(y));
        for (int x = 0; x < theirs.width(); ++x) {
            if (qAlpha(a[x]) != qAlpha(b[x])) {
                if (!alphaDiffers++) firstAlpha = QPoint(x, y), firstOurs = a[x], firstTheirs = b[x];
                continue;
            }
            if (!qAlpha(b[x])) continue;
            worstRgb = std::max({worstRgb, std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                 std::abs(qBlue(a[x]) - qBlue(b[x]))});
        }
    }
    if (!alphaDiffers && worstRgb <= 1) return QString();
    return QString("%1 pixels of other alpha (first at %2,%3: %4, ffmpeg %5), RGB off by up to %6")
        .arg(alphaDiffers)
        .arg(firstAlpha.x())
        .arg(firstAlpha.y())
        .arg(firstOurs, 8, 16, QChar('0'))
        .arg(firstTheirs, 8, 16, QChar('0'))
        .arg(worstRgb);
}

// The overlay as it paints itself, on a transparent canvas of its size (painted in the compared
// format: a conversion would run on Qt's thread pool, which TSan cannot follow).
QImage shown(ZebUpMediaView *overlay) {
    QImage canvas(overlay->size(), QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    overlay->render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
    return canvas;
}

}  // namespace

class TestZebUpMediaViewCapture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void terrestrialSdDisplaySetsComposeAsFfmpegDrawsThem();
};

void TestZebUpMediaViewCapture::initTestCase() { QVERIFY(EVENT_Init() >= 0); }

void TestZebUpMediaViewCapture::terrestrialSdDisplaySetsComposeAsFfmpegDrawsThem() {
    const std::string path = zeb::test::streamPath("pes/dvbsub-terrestrial-sd.pes");
    if (path.empty()) QSKIP("capture pes/dvbsub-terrestrial-sd.pes not present");
    const std::vector<Bytes> packets = pesPackets(zeb::test::readFile(path));
    QCOMPARE(packets.size(), size_t{106});
    const int page = firstPage(packets[0]);
    QVERIFY(page >= 0);

    // The bridge, then the overlay, connected as the window connects them.
    ZebController controller;
    controller.RegisterCallbacks();
    ZebUpMediaView overlay(nullptr);
    overlay.resize(kDisplay);
    QVERIFY(connect(&controller, SIGNAL(DrawSubtitleBmp(ushort,ushort,ushort,ushort,qlonglong,void*)), &overlay,
                    SLOT(DrawBitmapSlot(ushort,ushort,ushort,ushort,qlonglong,void*)), Qt::DirectConnection));
    QVERIFY(connect(&controller, SIGNAL(TransparentBoxSig(Rect_T*)), &overlay, SLOT(DrawTransparentBox(Rect_T*)),
                    Qt::DirectConnection));

    // The engine, its display round run here (from a thread, as its task runs it).
    QCOMPARE(ST_Init(), 0);
    ST_EngineStages_T stages{};
    stages.subtitleSegment = module_SubtitleSegment;
    module_SetEngineStages(&stages);
    SubtitleEsInfo_T info{};
    info.kind = ST_SUBTITLE_KIND;  // PID 0: the packets come from the test
    info.compositionPageId = static_cast<u16>(page);
    info.ancillaryPageId = static_cast<u16>(page);
    QCOMPARE(ST_SubtitleOpen(info), 0);

    Reference reference;
    QVERIFY(reference.ok());
    int compared = 0;
    bool emptySetSeen = false;
    bool acquired = false;
    for (size_t n = 0; n < packets.size(); ++n) {
        const Bytes &pes = packets[n];
        QCOMPARE(ST_PesPacketSend(pes.data(), pes.size()), 0);
        QVERIFY(zeb::test::eventually([] { return module_SubtitleBuffersInUse() == 0; }, 5000));
        const i64 pts = ptsOf(pes);
        std::thread display([pts] {
            Module_UpdatePTSByAudioQueue(((pts > 0 ? pts : 1) + ST_AUDIO_PTS_LEAD) * 300);
            module_SubtitleDisplayTick();
        });
        display.join();

        QImage theirs;
        int rects = 0;
        acquired = acquired || isAcquisitionPoint(pes);
        if (reference.decode(pes, &theirs, &rects) != 1 || !acquired) continue;
        const QImage ours = shown(&overlay);
        const QString differs = difference(ours, theirs);
        QVERIFY2(differs.isEmpty(), qPrintable(QString("PES %1: %2").arg(n + 1).arg(differs)));
        ++compared;
        // Its empty set: the comparison above found the overlay empty too.
        if (n + 1 == 47) emptySetSeen = rects == 0;
    }
    QCOMPARE(compared, 105);
    QVERIFY(emptySetSeen);
    ST_SubtitleClose();
}

// The subtitle engine's tasks never end: the process ends without the static destructors of what
// they may still use.
int main(int argc, char **argv) {
    zeb::uitest::prepareEnvironment();
    QApplication application(argc, argv);
    TestZebUpMediaViewCapture test;
    zeb::uitest::runAndExit(&test, argc, argv);
}

#include "tst_zebupmediaview_capture.moc"
