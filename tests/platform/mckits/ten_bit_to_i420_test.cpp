// The Main10 conversion against libswscale's, which the kits' pictures are checked against: sizes
// from a single sample to 1080p, odd ones included, samples at both ends of the range.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ten_bit_to_i420.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

struct FrameFree {
    // av_frame_free takes the address of a frame pointer and nulls it, so it clears the by-value
    // parameter here. The unique_ptr's own pointer is not touched, which does no harm because the
    // deleter runs as that pointer is given up.
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;

// Format and size have to be set before av_frame_get_buffer, which works out the plane sizes from
// them. Alignment 0 leaves the choice to libavutil, so a line may be longer than its samples and
// callers step by linesize.
Frame makeFrame(AVPixelFormat format, int width, int height) {
    Frame f(av_frame_alloc());
    f->format = format;
    f->width = width;
    f->height = height;
    EXPECT_GE(av_frame_get_buffer(f.get(), 0), 0);
    return f;
}

// Random 10-bit samples with runs of 0 and 1023.
void fillPicture(AVFrame *f, uint32_t seed) {
    for (int plane = 0; plane < 3; ++plane) {
        // Chroma sizes round up: 33x17 has chroma planes of 17x9, and 1x1 still has one sample in
        // each.
        const int w = plane ? (f->width + 1) / 2 : f->width, h = plane ? (f->height + 1) / 2 : f->height;
        for (int y = 0; y < h; ++y) {
            // linesize counts bytes, not samples, so the row offset is added before the cast to
            // uint16_t.
            auto *row = reinterpret_cast<uint16_t *>(f->data[plane] + y * f->linesize[plane]);
            for (int x = 0; x < w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // The top ten bits choose the kind of sample: 0 to 63 give 0, 961 to 1023 give
                // 1023, and the rest take ten other bits of the seed.
                const uint32_t pick = seed >> 22;
                row[x] = static_cast<uint16_t>(pick < 64 ? 0 : pick > 960 ? 1023 : (seed >> 8) & 1023);
            }
        }
    }
}

TEST(TenBitToI420, MatchesLibswscale) {
    const struct {
        int width, height;
    } sizes[] = {{1920, 1080}, {720, 576}, {33, 17}, {17, 9}, {2, 2}, {1, 1}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        mckit::TenBitToI420 converter;
        ASSERT_TRUE(converter.prepare(size.width, size.height));
        EXPECT_TRUE(converter.ready(size.width, size.height));
        // A converter prepared for one size must not claim to be ready for another, even when just
        // the width differs.
        EXPECT_FALSE(converter.ready(size.width + 2, size.height));

        Frame in = makeFrame(AV_PIX_FMT_YUV420P10LE, size.width, size.height);
        Frame want = makeFrame(AV_PIX_FMT_YUV420P, size.width, size.height);
        // The seed comes from the size, so a failing size fails again with the same samples; 1x1
        // starts from 7920.
        fillPicture(in.get(), static_cast<uint32_t>(size.width * 7919 + size.height));
        SwsContext *sws = sws_getContext(size.width, size.height, AV_PIX_FMT_YUV420P10LE, size.width, size.height,
                                         AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
        ASSERT_NE(sws, nullptr);
        sws_scale(sws, in->data, in->linesize, 0, size.height, want->data, want->linesize);
        sws_freeContext(sws);

        for (int plane = 0; plane < 3; ++plane) {
            const int w = plane ? (size.width + 1) / 2 : size.width, h = plane ? (size.height + 1) / 2 : size.height;
            // A destination packed tighter than libswscale's, as the engine's I420 is.
            std::vector<uint8_t> got(static_cast<size_t>(w) * h);
            converter.convertPlane(plane, in->data[plane], in->linesize[plane], got.data(), w, w, h);
            // Rows are compared one by one over w bytes, because the two pictures have different
            // strides and the padding of libswscale's lines has no defined content.
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(0, memcmp(got.data() + static_cast<size_t>(y) * w, want->data[plane] + y * want->linesize[plane], w))
                    << "plane " << plane << " row " << y;
        }
    }
}

TEST(TenBitToI420, RefusesAnEmptySize) {
    mckit::TenBitToI420 converter;
    EXPECT_FALSE(converter.prepare(0, 1080));
    EXPECT_FALSE(converter.ready(0, 1080));
}

}  // namespace
