/*
 * Reduces 10-bit samples to 8 bits by adding a small offset that depends on plane, row and column,
 * then shifting right by two. prepare() comes first: it takes the offsets for a size from a list
 * shared by the whole process, or has learn() read them off flat pictures and check() try them on
 * a noisy one. convertPlane() then only reads the table, and check() runs the same row routine, so
 * what was compared is what is used later.
 */
#include "ten_bit_to_i420.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace mckit {

namespace {

constexpr AVPixelFormat kSource = AV_PIX_FMT_YUV420P10LE;
// Matches the table's 8 x 8 size and also the eight 16-bit lanes of an SSE2 register, so one table
// row fills one register.
constexpr int kPeriod = 8;

struct FrameFree {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;

struct SwsFree {
    void operator()(SwsContext *c) const { sws_freeContext(c); }
};

// Null when either allocation fails. Alignment 0 lets libavutil choose the row padding, so rows
// must be reached through linesize, not width.
Frame makeFrame(AVPixelFormat format, int width, int height) {
    Frame f(av_frame_alloc());
    if (!f) return nullptr;
    f->format = format;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
    return f;
}

// Chroma rounds up, so an odd edge keeps its last sample: 1919 luma columns have 960 chroma
// columns.
int planeWidth(int plane, int width) { return plane ? (width + 1) / 2 : width; }
int planeHeight(int plane, int height) { return plane ? (height + 1) / 2 : height; }

// libswscale's conversion as the kits set it up (bicubic, default dither).
bool swscaleConvert(const AVFrame *in, AVFrame *out) {
    std::unique_ptr<SwsContext, SwsFree> sws(sws_getContext(in->width, in->height, kSource, out->width, out->height,
                                                             AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!sws) return false;
    return sws_scale(sws.get(), in->data, in->linesize, 0, in->height, out->data, out->linesize) == in->height;
}

template <typename Value>
void fill(AVFrame *f, Value value) {
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < planeHeight(plane, f->height); ++y) {
            // linesize counts bytes, so the row offset is added before the cast to 16-bit samples.
            auto *row = reinterpret_cast<uint16_t *>(f->data[plane] + static_cast<ptrdiff_t>(y) * f->linesize[plane]);
            for (int x = 0; x < planeWidth(plane, f->width); ++x) row[x] = value();
        }
}

// What was learnt for a size, kept for the process: a kit opened for every service would otherwise
// spend 100-200 ms on five conversions of fresh pictures at each zap.
struct Learnt {
    // Sizes that failed are kept too, with ready false, so they are not tried again while the
    // entry lasts.
    int width, height;
    bool ready;
    uint16_t dither[3][8][8];
};
std::mutex g_learntLock;
std::vector<Learnt> g_learnt;  // the last few sizes
constexpr size_t kLearntSizes = 8;

}  // namespace

// The size is recorded before the outcome is known, so prepared() is true even after a failure and
// the caller does not come back here for each picture.
bool TenBitToI420::prepare(int width, int height) {
    ready_ = false;
    width_ = width;
    height_ = height;
    if (width <= 0 || height <= 0) return false;
    // Held through learning as well: a second kit opening the same size waits, then finds the
    // entry.
    std::lock_guard<std::mutex> lock(g_learntLock);
    for (const Learnt &l : g_learnt)
        if (l.width == width && l.height == height) {
            std::memcpy(dither_, l.dither, sizeof dither_);
            return ready_ = l.ready;
        }
    ready_ = learn(width, height) && check(width, height);
    // Drops the entry added first; a hit does not move an entry back.
    if (g_learnt.size() >= kLearntSizes) g_learnt.erase(g_learnt.begin());
    Learnt l{width, height, ready_, {}};
    std::memcpy(l.dither, dither_, sizeof l.dither);
    g_learnt.push_back(l);
    return ready_;
}

// Converts pictures of one level, 512 + r for r = 0..3: a sample rounds up to 129 where
// r + dither reaches 4, which gives each position's dither.
bool TenBitToI420::learn(int width, int height) {
    Frame in = makeFrame(kSource, width, height), out = makeFrame(AV_PIX_FMT_YUV420P, width, height);
    if (!in || !out) return false;
    std::memset(dither_, 0, sizeof dither_);
    for (int r = 0; r < 4; ++r) {
        fill(in.get(), [r] { return static_cast<uint16_t>(512 + r); });
        if (!swscaleConvert(in.get(), out.get())) return false;
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < std::min(kPeriod, planeHeight(plane, height)); ++y)
                for (int x = 0; x < std::min(kPeriod, planeWidth(plane, width)); ++x) {
                    const uint8_t got = out->data[plane][y * out->linesize[plane] + x];
                    // Offsets 0 to 3 leave 512 at 128, so another value means the rounding does
                    // not have this form.
                    if (r == 0 && got != 128) return false;
                    // Only the first r that gives 129 counts. With offset 3, r = 0 gives 515 >> 2
                    // = 128 and r = 1 gives 516 >> 2 = 129, so 4 - 1 = 3 is stored. Offset 0 never
                    // reaches 129 and stays 0.
                    if (got == 129 && dither_[plane][y][x] == 0) dither_[plane][y][x] = static_cast<uint16_t>(4 - r);
                }
    }
    return true;
}

// A random picture through both conversions, all planes compared.
bool TenBitToI420::check(int width, int height) const {
    Frame in = makeFrame(kSource, width, height), out = makeFrame(AV_PIX_FMT_YUV420P, width, height);
    if (!in || !out) return false;
    // The fixed seed makes the picture the same on each run; it must not be zero, which these
    // shifts and xors would never leave.
    uint32_t state = 0x9E3779B9u;
    fill(in.get(), [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<uint16_t>(state & 1023);
    });
    if (!swscaleConvert(in.get(), out.get())) return false;
    std::unique_ptr<uint8_t[]> row(new uint8_t[static_cast<size_t>(width)]);
    for (int plane = 0; plane < 3; ++plane) {
        const int w = planeWidth(plane, width), h = planeHeight(plane, height);
        for (int y = 0; y < h; ++y) {
            convertPlaneRows(plane, in->data[plane] + static_cast<ptrdiff_t>(y) * in->linesize[plane], y, row.get(), w);
            // Only w bytes are compared, as the rest of the row is padding.
            if (std::memcmp(row.get(), out->data[plane] + static_cast<ptrdiff_t>(y) * out->linesize[plane], w) != 0)
                return false;
        }
    }
    return true;
}

void TenBitToI420::convertPlane(int plane, const uint8_t *source, int sourceStride, uint8_t *destination,
                                int destinationStride, int width, int height) const {
    for (int y = 0; y < height; ++y)
        convertPlaneRows(plane, source + static_cast<ptrdiff_t>(y) * sourceStride, y,
                         destination + static_cast<ptrdiff_t>(y) * destinationStride, width);
}

// Row y of a plane: (sample + dither) >> 2, at most 255.
void TenBitToI420::convertPlaneRows(int plane, const uint8_t *sourceRow, int y, uint8_t *destination, int width) const {
    const uint16_t *dither = dither_[plane][y % kPeriod];
    int x = 0;
#if defined(__SSE2__)
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dither));
    // Steps of 16 keep x a multiple of 8, so both halves take the same offsets and the loop below
    // goes on in phase.
    for (; x + 16 <= width; x += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sourceRow + 2 * x));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sourceRow + 2 * x + 16));
        // 10-bit input cannot wrap here: 1023 + 3 = 1026, and 1026 >> 2 = 256, which the
        // saturating pack turns into 255.
        a = _mm_srli_epi16(_mm_add_epi16(a, d), 2);
        b = _mm_srli_epi16(_mm_add_epi16(b, d), 2);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(destination + x), _mm_packus_epi16(a, b));
    }
#endif
    // Finishes the last columns, or does the whole row without SSE2.
    for (; x < width; ++x) {
        uint16_t sample;
        std::memcpy(&sample, sourceRow + 2 * x, sizeof sample);
        destination[x] = static_cast<uint8_t>(std::min(255, (sample + dither[x % kPeriod]) >> 2));
    }
}

}  // namespace mckit
