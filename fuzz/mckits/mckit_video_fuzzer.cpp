// Arbitrary bytes into one of the video kits (the first byte chooses the kit and the piece size),
// with times set between pieces; every event is answered as the engine does (sequence, size,
// structure, time, picture into a record of the announced size), and every option is tried with
// records of every size up to 128 bytes.
//
// Each kit is opened once, as for a channel that stays tuned: opening a kit made and zeroed the
// decoder's large context for every input and took most of each run. An input is the next stretch
// of that kit's stream (the kit's pictures dropped between inputs), so a finding may need the
// inputs before it to show again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "mc_dec_avc.h"
#include "mc_dec_hevc.h"
#include "mc_dec_mp2v.h"

namespace {

volatile uint32_t g_sink;
// The H.264, HEVC and MPEG-2 kits.
mc_stream_object_t *g_kits[3] = {};

constexpr uint32_t kOptions[] = {
    MC_VDEC_START_DECODING, MC_VDEC_SETUP_DEFAULTS, MC_VDEC_SETUP_MODE, MC_VDEC_GET_SIZE, MC_VDEC_GET_PICTURE,
    MC_VDEC_SET_TIME, MC_VDEC_GET_TIME, MC_VDEC_GET_STATUS, MC_VDEC_GET_SEQUENCE, MC_HEVC_GET_TIME, MC_HEVC_SET_TIME,
    MC_VDEC_GET_USER_DATA, MC_VDEC_SETUP_PARSER, MC_VDEC_GET_STRUCTURE, MC_VDEC_SETUP_FIELDS, MC_VDEC_SETUP_DISPLAY,
    MC_VDEC_INIT_FRAME_PARSER, 0x12345u};

void everyOption(mc_stream_object_t *kit) {
    for (uint32_t option : kOptions)
        for (uint32_t size : {0u, 4u, 8u, 16u, 48u, 88u, 104u, 128u}) {
            alignas(8) uint8_t record[128] = {};
            g_sink = g_sink + static_cast<uint32_t>(kit->auxinfo(kit, 0, option, record, size));
        }
}

// Each kit's picture buffer of the last size asked for, exactly that size (a new size gets a new
// buffer): a buffer of up to 14 MiB made and cleared for every picture took most of a run, and one
// buffer shared by the three kits was made again whenever the next input chose another kit.
std::vector<uint8_t> &pictureBuffer(unsigned kind, size_t bytes) {
    static std::vector<uint8_t> buffers[3];
    std::vector<uint8_t> &buffer = buffers[kind];
    if (buffer.size() != bytes) std::vector<uint8_t>(bytes).swap(buffer);
    return buffer;
}

void picture(mc_stream_object_t *kit, unsigned kind) {
    const bool mpeg2 = kind == 2;
    mc_vdec_sequence *sequence = nullptr;
    if (kit->auxinfo(kit, 0, MC_VDEC_GET_SEQUENCE, &sequence, 48) != 0 || !sequence) return;
    const uint32_t w = std::min<uint32_t>(sequence->width, 4096), h = std::min<uint32_t>(sequence->height, 2304);
    std::vector<uint8_t> &i420 = pictureBuffer(kind, static_cast<size_t>(w) * h * 3 / 2 + 16);
    mc_mp2v_picture record{};
    mc_vdec_picture &p = record.picture;
    p.width = w;
    p.height = h;
    p.fourcc = MC_VDEC_FOURCC_I420;
    p.plane[0] = i420.data();
    p.plane[1] = i420.data() + static_cast<size_t>(w) * h;
    p.plane[2] = p.plane[1] + static_cast<size_t>(w / 2) * (h / 2);
    p.stride[0] = w;
    p.stride[1] = p.stride[2] = w / 2;
    int64_t *time[2] = {};
    kit->auxinfo(kit, 0, MC_VDEC_GET_TIME, time, 16);
    if (time[0]) g_sink = g_sink + static_cast<uint32_t>(*time[0]);
    if (mpeg2) kit->auxinfo(kit, 0, MC_VDEC_GET_PICTURE, &record, sizeof record);
    else kit->auxinfo(kit, 0, MC_VDEC_GET_PICTURE, &p, sizeof p);
    g_sink = g_sink + i420[i420.size() / 2];
}

}  // namespace

// libavcodec's messages about broken pictures are not formatted at all (with libFuzzer's
// -close_fd_mask they went nowhere anyway). The kits decode on one thread
// (libav/one_thread_no_concealment.cpp).
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    av_log_set_level(AV_LOG_QUIET);
    g_kits[0] = open_h264in_Video_stream_ex(nullptr, nullptr, nullptr);
    g_kits[1] = open_hevcin_Video_stream_ex(nullptr, nullptr, nullptr);
    g_kits[2] = open_MPEGin_Video_stream_ex(nullptr, nullptr, nullptr);
    for (mc_stream_object_t *kit : g_kits) {
        if (!kit) std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const unsigned kind = data[0] % 3;
    const size_t piece = 1 + (data[0] / 3) * 97u;
    mc_stream_object_t *kit = g_kits[kind];
    everyOption(kit);
    ++data;
    --size;
    int64_t time = 0;
    while (size > 0) {
        int64_t record[2] = {time, 0};
        kit->auxinfo(kit, 0, kind == 1 ? MC_HEVC_SET_TIME : MC_VDEC_SET_TIME, record, kind == 1 ? 16 : 8);
        time += 1080000;
        size_t n = std::min(size, piece);
        const uint8_t *p = data;
        data += n;
        size -= n;
        while (n > 0 || (static_cast<uint32_t>(kit->auxinfo(kit, 0, MC_VDEC_GET_STATUS, nullptr, 0)) & MC_VDEC_EVENT)) {
            const uint32_t took = kit->copybytes(kit, const_cast<uint8_t *>(p), static_cast<uint32_t>(n));
            const uint32_t status = static_cast<uint32_t>(kit->auxinfo(kit, 0, MC_VDEC_GET_STATUS, nullptr, 0));
            if (took > n || (took == 0 && n > 0 && !(status & MC_VDEC_EVENT))) __builtin_trap();
            if ((status & (MC_VDEC_PICTURE_DECODED | MC_VDEC_PICTURE_READY)) != 0) picture(kit, kind);
            if (!(status & MC_VDEC_EVENT) && took == n) break;
            p += took;
            n -= took;
        }
    }
    everyOption(kit);
    kit->done(kit, 0);
    return 0;
}
