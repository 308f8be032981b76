// DVB subtitle decoding and PNG writing over a real subtitle stream, each beside its reference in the
// same run:
//   dvbsub_pes_per_s      each PES through our segment processors to the RGBA picture of every
//                         visible region (no tasks)
//   ffmpeg_dvbsub_pes_per_s  libavcodec's avcodec_decode_subtitle2, each rect expanded to RGBA
//   png_mb_per_s          those RGBA pictures through module_reversePngData (MB of RGBA in)
//   libpng_mb_per_s       the same pictures through libpng, level 0, no filter
// Each loop and its reference run in turns, three times each; the best run counts. The capture
// folder is ZEB_STREAMS_DIR (the environment's, else the build's).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_report.h"
#include "st_dvbsub.h"
#include "st_frame.h"
#include "st_png.h"

namespace {

using Bytes = std::vector<u8>;

constexpr int kRuns = 3;
// Passes over the whole capture inside one timed run. Both loops of a pair use it and the rates
// multiply by it, so a change here needs no other.
constexpr int kPasses = 40;

// One u32 per pixel, rows following each other without padding; libpngEncode relies on this when
// it steps by width * 4 bytes.
struct RgbaPicture {
    u32 width;
    u32 height;
    std::vector<u32> pixels;
};

// Splits a file of PES packets lying back to back from byte 0, stepping by each packet's own
// length field. A last packet cut short is dropped, and a file that can't be opened gives an empty
// list, which main takes as nothing to measure.
std::vector<Bytes> readPes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Bytes> out;
    size_t at = 0;
    while (at + 6 <= content.size()) {
        const auto *p = reinterpret_cast<const u8 *>(content.data() + at);
        // Bytes 4 and 5 hold, high byte first, the length of what follows the first six bytes:
        // 0x01 0x2C gives 300 + 6 = 306.
        const size_t length = (size_t{p[4]} << 8 | p[5]) + 6;
        if (at + length > content.size()) break;
        out.emplace_back(p, p + length);
        at += length;
    }
    return out;
}

// Expands every region into an RGBA picture; keeps the pictures when asked.
class RgbaSink : public zeb::dvbsub::DisplaySetSink {
public:
    void begin(const zeb::dvbsub::DisplaySet &) override {}
    void region(const zeb::dvbsub::RegionPicture &p) override {
        u32 palette[256];
        std::memcpy(palette, p.palette, sizeof palette);
        const size_t count = size_t{p.width} * p.height;
        // The buffer only grows, so later passes over the same regions allocate nothing. After a
        // smaller region the tail still holds older pixels, hence the copy below stops at count.
        frame_.resize(std::max(frame_.size(), count));
        for (size_t i = 0; i < count; ++i) frame_[i] = palette[p.codes[i]];
        if (keep) pictures.push_back({p.width, p.height, std::vector<u32>(frame_.begin(), frame_.begin() + count)});
    }
    void end() override {}
    bool keep = false;
    std::vector<RgbaPicture> pictures;

private:
    std::vector<u32> frame_;
};

void writeToVector(png_structp png, png_bytep data, png_size_t length) {
    auto *out = static_cast<Bytes *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Returns the size of the PNG left in `out`, or 0 when libpng reports an error, which jumps back
// to the setjmp below. Clearing keeps the vector's capacity, so repeated calls can reuse its
// memory.
size_t libpngEncode(const RgbaPicture &picture, Bytes *out) {
    out->clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(png, out, writeToVector, nullptr);
    png_set_compression_level(png, 0);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const auto *rows = reinterpret_cast<const u8 *>(picture.pixels.data());
    for (u32 y = 0; y < picture.height; ++y) png_write_row(png, rows + size_t{y} * picture.width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out->size();
}

}  // namespace

int main() {
    const char *env = std::getenv("ZEB_STREAMS_DIR");
    const std::string dir = env && *env ? env : ZEB_STREAMS_DIR;
    const std::vector<Bytes> packets = readPes(dir + "/pes/dvbsub-terrestrial-sd.pes");
    if (packets.empty()) {
        // No figure: a run that measured nothing must not pass for one that did.
        std::printf("dvbsub_bench: skipped, pes/dvbsub-terrestrial-sd.pes not found under %s\n", dir.c_str());
        return 1;
    }
    ST_RegisterOsDrivers();
    const u16 page = 1;

    // Declared before the decoder, which holds its address, so that it is destroyed after it.
    RgbaSink sink;
    zeb::dvbsub::Decoder decoder(&sink);

    av_log_set_level(AV_LOG_QUIET);
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_DVB_SUBTITLE);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    av_opt_set_int(ctx, "compute_clut", 0, AV_OPT_SEARCH_CHILDREN);
    if (avcodec_open2(ctx, codec, nullptr) != 0) return 1;
    std::vector<Bytes> payloads;
    for (const Bytes &pes : packets) {
        // Skips the 9 fixed header bytes, the optional header whose length is in byte 8, and the
        // two bytes before the first subtitle segment: with pes[8] = 5, the payload starts at byte
        // 16.
        Bytes payload(pes.begin() + 9 + pes[8] + 2, pes.end());
        // libavcodec may read past the end of its input, so zeroed padding follows the data; the
        // packet size set in the loop leaves it out.
        payload.resize(payload.size() + AV_INPUT_BUFFER_PADDING_SIZE);
        payloads.push_back(std::move(payload));
    }
    AVPacket *packet = av_packet_alloc();
    std::vector<u32> frame;
    const auto [ours, theirs] = zeb::bench::bestSecondsInTurns(kRuns, [&] {
        for (int pass = 0; pass < kPasses; ++pass) {
            // Starts each pass from the same decoder state, instead of what the end of the capture
            // left behind.
            decoder.reset();
            for (const Bytes &pes : packets) decoder.pes(pes.data(), pes.size(), page, page);
        }
    }, [&] {
        for (int pass = 0; pass < kPasses; ++pass) {
            for (Bytes &payload : payloads) {
                // The packet only borrows the vector's memory; it has no buffer reference, so
                // av_packet_free leaves the payload alone.
                packet->data = payload.data();
                packet->size = static_cast<int>(payload.size() - AV_INPUT_BUFFER_PADDING_SIZE);
                AVSubtitle sub{};
                int got = 0;
                // A payload that fails or completes no subtitle is passed over here, yet still
                // counts in pesCount.
                if (avcodec_decode_subtitle2(ctx, &sub, &got, packet) < 0 || !got) continue;
                for (unsigned i = 0; i < sub.num_rects; ++i) {
                    const AVSubtitleRect *r = sub.rects[i];
                    const auto *palette = reinterpret_cast<const u32 *>(r->data[1]);
                    frame.resize(std::max(frame.size(), static_cast<size_t>(r->w) * r->h));
                    for (int y = 0; y < r->h; ++y) {
                        for (int x = 0; x < r->w; ++x) {
                            const u32 argb = palette[r->data[0][y * r->linesize[0] + x]];
                            // Swaps red and blue and keeps alpha and green: 0xFF102030 becomes
                            // 0xFF302010.
                            frame[static_cast<size_t>(y) * r->w + x] =
                                (argb & 0xFF00FF00u) | (argb >> 16 & 0xFF) | (argb & 0xFF) << 16;
                        }
                    }
                }
                avsubtitle_free(&sub);
            }
        }
    });
    av_packet_free(&packet);
    avcodec_free_context(&ctx);

    // Packets handled in one timed run, as the times returned are those of a single best run, not
    // the sum of the runs.
    const double pesCount = static_cast<double>(packets.size()) * kPasses;
    zeb::bench::report("dvbsub_pes_per_s", pesCount / ours, "PES/s");
    zeb::bench::report("ffmpeg_dvbsub_pes_per_s", pesCount / theirs, "PES/s");
    // Time over time, so above 1 means ours is faster: 0.5 s against libavcodec's 1.0 s prints
    // 2.00.
    std::printf("dvbsub_ratio: %.2f\n", theirs / ours);

    // Turned on only after the decoding loops, so that their times hold no picture copies. One
    // untimed pass then collects the input of the PNG loops.
    sink.keep = true;
    decoder.reset();
    for (const Bytes &pes : packets) decoder.pes(pes.data(), pes.size(), page, page);
    double megabytes = 0;
    size_t largest = 0;
    for (const RgbaPicture &p : sink.pictures) {
        megabytes += p.pixels.size() * 4.0 / 1e6;
        // One output buffer fit for the largest picture serves them all, with no allocation inside
        // the timed loop.
        largest = std::max<size_t>(largest, module_PngSize(p.width, p.height, 1));
    }
    Bytes out(largest);
    // Sums the bytes from both encoders. It stays 0 when the capture gave no picture, and the exit
    // status then reports failure.
    size_t written = 0;
    Bytes libpngOut;
    const auto [png, libpng] = zeb::bench::bestSecondsInTurns(kRuns, [&] {
        for (int pass = 0; pass < kPasses; ++pass) {
            for (const RgbaPicture &p : sink.pictures) {
                written += module_reversePngData(out.data(), out.size(), p.width, p.height,
                                                 reinterpret_cast<const u8 *>(p.pixels.data()), 1);
            }
        }
    }, [&] {
        for (int pass = 0; pass < kPasses; ++pass) {
            for (const RgbaPicture &p : sink.pictures) written += libpngEncode(p, &libpngOut);
        }
    });
    zeb::bench::report("png_mb_per_s", megabytes * kPasses / png, "MB/s");
    zeb::bench::report("libpng_mb_per_s", megabytes * kPasses / libpng, "MB/s");
    std::printf("png_ratio: %.2f\n", libpng / png);
    return written > 0 ? 0 : 1;
}
