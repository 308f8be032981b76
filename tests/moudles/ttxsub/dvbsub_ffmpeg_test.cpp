// The DVB subtitle decoder against libavcodec's dvbsub decoder on real streams: the same display
// sets, each region at the same place and size with the same pixels (our PNGs read back by libpng).
// ffmpeg rounds its colour conversion where ours truncates, so RGB may differ by 1.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "dvbsub_pes.h"
#include "png_reader.h"
#include "st_dvbsub.h"
#include "st_frame.h"
#include "st_png.h"
#include "zeb_test.h"
#include "ts_packet.h"

namespace {

using Bytes = std::vector<u8>;
using zeb::test::firstPage;
using zeb::test::isAcquisitionPoint;
using zeb::test::pesPackets;

struct Picture {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Bytes rgba;
};
using DisplaySet = std::vector<Picture>;

// Our display sets, each region through the PNG writer and back through libpng.
class PngSink : public zeb::dvbsub::DisplaySetSink {
public:
    void begin(const zeb::dvbsub::DisplaySet &) override { sets.emplace_back(); }
    void region(const zeb::dvbsub::RegionPicture &p) override {
        const ST_PngRequest_T request{p.width, p.height, 8, p.codes, p.palette};
        u8 *image = nullptr;
        u64 size = 0;
        ASSERT_EQ(module_exchangeDataToPngPic(&request, &image, &size), 0);
        const zeb::test::RgbaPicture decoded = zeb::test::decodePng(image, size);
        module_MemoryFree(image);
        ASSERT_TRUE(decoded.ok);
        sets.back().push_back(Picture{p.x, p.y, static_cast<int>(decoded.width), static_cast<int>(decoded.height),
                                      decoded.rgba});
    }
    void end() override {}
    std::vector<DisplaySet> sets;
};

// libavcodec's decoder with compute_clut off, fed each packet's payload from the first segment.
class Reference {
public:
    Reference() {
        av_log_set_level(AV_LOG_QUIET);  // it reports the broken capture's damage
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

    // The display set the packet ends, if any; -1 when it failed to decode.
    int decode(const Bytes &pes, DisplaySet *out) {
        const size_t payload = 9 + pes[8] + 2;
        Bytes data(pes.begin() + static_cast<long>(std::min(payload, pes.size())), pes.end());
        data.resize(data.size() + AV_INPUT_BUFFER_PADDING_SIZE);
        packet_->data = data.data();
        packet_->size = static_cast<int>(data.size() - AV_INPUT_BUFFER_PADDING_SIZE);
        AVSubtitle sub{};
        int got = 0;
        const int used = avcodec_decode_subtitle2(ctx_, &sub, &got, packet_);
        if (used < 0) return -1;
        if (!got) return 0;
        out->clear();
        for (unsigned i = 0; i < sub.num_rects; ++i) {
            const AVSubtitleRect *r = sub.rects[i];
            if (r->w <= 0 || r->h <= 0) continue;
            Picture p{r->x, r->y, r->w, r->h, Bytes(static_cast<size_t>(r->w) * r->h * 4)};
            const auto *palette = reinterpret_cast<const uint32_t *>(r->data[1]);
            for (int y = 0; y < r->h; ++y) {
                for (int x = 0; x < r->w; ++x) {
                    const uint32_t argb = palette[r->data[0][y * r->linesize[0] + x]];
                    u8 *px = &p.rgba[(static_cast<size_t>(y) * r->w + x) * 4];
                    px[0] = static_cast<u8>(argb >> 16);
                    px[1] = static_cast<u8>(argb >> 8);
                    px[2] = static_cast<u8>(argb);
                    px[3] = static_cast<u8>(argb >> 24);
                }
            }
            out->push_back(std::move(p));
        }
        avsubtitle_free(&sub);
        return 1;
    }

private:
    AVCodecContext *ctx_ = nullptr;
    AVPacket *packet_ = nullptr;
    bool ok_ = false;
};

// The PES packets of one PID of a transport stream, as the PES filter hands them over.
std::vector<Bytes> pesOfPid(const std::string &ts, u16 pid) {
    std::vector<Bytes> out;
    Bytes current;
    bool started = false;
    for (size_t at = 0; at + 188 <= ts.size(); at += 188) {
        const auto *p = reinterpret_cast<const u8 *>(ts.data() + at);
        const zeb::ts::TsPacketView packet(p);
        if (!packet.synced() || packet.pid() != pid) continue;
        const bool unitStart = packet.payloadUnitStart();
        const size_t offset = packet.payloadOffset();
        if (!packet.hasPayload() || offset >= 188) continue;
        if (unitStart) {
            if (started && !current.empty()) out.push_back(current);
            current.clear();
            started = true;
        }
        if (started) current.insert(current.end(), p + offset, p + 188);
    }
    if (started && !current.empty()) out.push_back(current);
    for (Bytes &pes : out) {
        if (pes.size() >= 6) pes.resize(std::min(pes.size(), (size_t{pes[4]} << 8 | pes[5]) + 6));
    }
    return out;
}

std::string describe(const DisplaySet &set) {
    std::string s;
    for (const Picture &p : set) {
        s += std::to_string(p.width) + "x" + std::to_string(p.height) + "@" + std::to_string(p.x) + "," +
             std::to_string(p.y) + " ";
    }
    return s.empty() ? "(empty)" : s;
}

void expectSameSet(const DisplaySet &ours, const DisplaySet &theirs, const std::string &where) {
    SCOPED_TRACE(where + ": ours " + describe(ours) + " ffmpeg " + describe(theirs));
    ASSERT_EQ(ours.size(), theirs.size());
    for (const Picture &p : theirs) {
        const auto match = std::find_if(ours.begin(), ours.end(), [&](const Picture &o) { return o.x == p.x && o.y == p.y; });
        ASSERT_NE(match, ours.end());
        ASSERT_EQ(match->width, p.width);
        ASSERT_EQ(match->height, p.height);
        int worst = 0;
        for (size_t i = 0; i < p.rgba.size(); i += 4) {
            ASSERT_EQ(match->rgba[i + 3], p.rgba[i + 3]) << "alpha of pixel " << i / 4;
            if (p.rgba[i + 3] == 0) continue;
            for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(match->rgba[i + c] - p.rgba[i + c]));
        }
        EXPECT_LE(worst, 1) << "RGB at " << p.x << "," << p.y;
    }
}

struct Comparison {
    int compared = 0;  // display sets both produced
    std::vector<int> oursOnly;
    std::vector<int> ffmpegOnly;
};

// Feeds both decoders packet by packet from the first acquisition point on and compares the display
// set each packet ends; ours gets `oursPackets` where given (the same packets recoded).
Comparison compare(const std::vector<Bytes> &packets, u16 page, const std::vector<Bytes> *oursPackets = nullptr) {
    Comparison result;
    PngSink sink;
    zeb::dvbsub::Decoder ours(&sink);
    Reference reference;
    EXPECT_TRUE(reference.ok());
    bool acquired = false;
    for (size_t n = 0; n < packets.size(); ++n) {
        const Bytes &pes = packets[n];
        acquired = acquired || isAcquisitionPoint(pes);
        const size_t before = sink.sets.size();
        const Bytes &oursPes = oursPackets ? (*oursPackets)[n] : pes;
        ours.pes(oursPes.data(), oursPes.size(), page, page);
        DisplaySet theirs;
        const int got = reference.decode(pes, &theirs);
        if (!acquired) continue;
        const bool oursGot = sink.sets.size() > before;
        if (oursGot && got == 1) {
            expectSameSet(sink.sets.back(), theirs, "PES " + std::to_string(n + 1));
            ++result.compared;
        } else if (oursGot) {
            result.oursOnly.push_back(static_cast<int>(n + 1));
        } else if (got == 1) {
            result.ffmpegOnly.push_back(static_cast<int>(n + 1));
        }
    }
    return result;
}

class DvbSubAgainstFfmpeg : public ::testing::Test {
protected:
    void SetUp() override { ST_RegisterOsDrivers(); }
};

TEST_F(DvbSubAgainstFfmpeg, TerrestrialSdPesMatchesDisplaySetByDisplaySet) {
    ZEB_REQUIRE_STREAM(path, "pes/dvbsub-terrestrial-sd.pes");
    const std::vector<Bytes> packets = pesPackets(zeb::test::readFile(path));
    ASSERT_EQ(packets.size(), 106u);
    const Comparison c = compare(packets, static_cast<u16>(firstPage(packets[0])));
    EXPECT_EQ(c.compared, 105);
    EXPECT_TRUE(c.oursOnly.empty()) << "first " << (c.oursOnly.empty() ? 0 : c.oursOnly[0]);
    EXPECT_TRUE(c.ffmpegOnly.empty()) << "first " << (c.ffmpegOnly.empty() ? 0 : c.ffmpegOnly[0]);
}

// The packet without its end-of-display-set segments, as encoders that never send them code it.
Bytes withoutEndSegments(const Bytes &pes) {
    Bytes out(pes.begin(), pes.begin() + static_cast<long>(zeb::test::firstSegment(pes)));
    size_t at = out.size();
    while (at + 6 <= pes.size() && pes[at] == 0x0F) {
        const size_t size = 6 + (size_t{pes[at + 4]} << 8 | pes[at + 5]);
        if (at + size > pes.size()) break;
        const auto segment = pes.begin() + static_cast<long>(at);
        if (pes[at + 1] != 0x80) out.insert(out.end(), segment, segment + static_cast<long>(size));
        at += size;
    }
    out.insert(out.end(), pes.begin() + static_cast<long>(std::min(at, pes.size())), pes.end());
    const size_t length = out.size() - 6;
    out[4] = static_cast<u8>(length >> 8);
    out[5] = static_cast<u8>(length);
    return out;
}

TEST_F(DvbSubAgainstFfmpeg, TerrestrialSdPesWithoutEndSegmentsShowsTheSameDisplaySets) {
    ZEB_REQUIRE_STREAM(path, "pes/dvbsub-terrestrial-sd.pes");
    const std::vector<Bytes> packets = pesPackets(zeb::test::readFile(path));
    std::vector<Bytes> stripped;
    size_t removed = 0;
    for (const Bytes &pes : packets) {
        stripped.push_back(withoutEndSegments(pes));
        removed += pes.size() - stripped.back().size();
    }
    ASSERT_EQ(removed, 6 * packets.size()) << "one end segment a packet";
    const Comparison c = compare(packets, static_cast<u16>(firstPage(packets[0])), &stripped);
    EXPECT_EQ(c.compared, 105);
    EXPECT_TRUE(c.oursOnly.empty()) << "first " << (c.oursOnly.empty() ? 0 : c.oursOnly[0]);
    EXPECT_TRUE(c.ffmpegOnly.empty()) << "first " << (c.ffmpegOnly.empty() ? 0 : c.ffmpegOnly[0]);
}

}  // namespace

namespace {

// PID 0x4B carries two display sets. In the second, a bit error turned a CLUT definition's type
// byte into object data (0x13), whose top field then claims 16640 bytes of a 98-byte segment: both
// decoders drop that display set. With the byte set back to 0x12 both show the same region.
TEST_F(DvbSubAgainstFfmpeg, BrokenCaptureDropsWhatFfmpegDropsAndMatchesOnceRepaired) {
    ZEB_REQUIRE_STREAM(path, "sat-tei-crc-cc-errors-teletext.ts");
    std::vector<Bytes> packets = pesOfPid(zeb::test::readFile(path), 0x4B);
    ASSERT_EQ(packets.size(), 2u);
    const u16 page = static_cast<u16>(firstPage(packets[0]));
    Comparison c = compare(packets, page);
    EXPECT_EQ(c.compared, 0);
    EXPECT_TRUE(c.oursOnly.empty());
    EXPECT_TRUE(c.ffmpegOnly.empty());

    Bytes &broken = packets[1];
    const size_t typeByte = 9 + broken[8] + 2 + 36 + 1;
    ASSERT_EQ(broken[typeByte], 0x13);
    broken[typeByte] = 0x12;
    c = compare(packets, page);
    EXPECT_EQ(c.compared, 1);
    EXPECT_TRUE(c.oursOnly.empty());
    EXPECT_TRUE(c.ffmpegOnly.empty());
}

}  // namespace

namespace {

// Both subtitle PIDs the PMT announces carry only padding PES packets in this cut.
TEST_F(DvbSubAgainstFfmpeg, PaddingPesShowsNothing) {
    ZEB_REQUIRE_STREAM(path, "fr-dvbt-h264-eac3-dvbsub.ts");
    const std::string ts = zeb::test::readFile(path);
    for (const u16 pid : {u16{140}, u16{142}}) {
        const std::vector<Bytes> packets = pesOfPid(ts, pid);
        ASSERT_FALSE(packets.empty());
        PngSink sink;
        zeb::dvbsub::Decoder decoder(&sink);
        for (const Bytes &pes : packets) EXPECT_FALSE(decoder.pes(pes.data(), pes.size(), 1, 1)) << "PID " << pid;
        EXPECT_TRUE(sink.sets.empty());
    }
}

}  // namespace
