// The playback engine's video path on 1080p50 next to ffmpeg on the same file, both pinned to two
// processors: the demultiplexer kit over the input fifo, the video kit fed each PES as it comes,
// and each picture copied as I420 into a picture record; against
// `ffmpeg -threads 2 -i <file> -map 0:v:0 -f null -`. The two multiplexes are made by tsgen on the
// first run and kept in the build folder.

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_report.h"
#include "fifo_buf.h"
#include "kit_resources.h"
#include "mc_demux_mp2.h"
#include "mc_dec_avc.h"
#include "mc_dec_hevc.h"

namespace {

// State of one pass over a file, shared by kitPictures and the fifo callback, which reaches it
// through the reader's context. The planes in record point into picture, so resizing picture means
// setting them again, as takeEvents does on a new sequence.
struct Run {
    mc_stream_object_t *kit = nullptr;
    bool hevc = false;
    std::vector<uint8_t> picture;
    mc_vdec_picture record{};
    long pictures = 0;
};

// Handles one event per call. A sequence event only prepares the buffer and returns; otherwise the
// time and then the picture are fetched. The caller's loop comes back for further events.
void takeEvents(Run &run, uint32_t status) {
    if (status & MC_VDEC_SEQUENCE) {
        mc_vdec_sequence *sequence = nullptr;
        run.kit->auxinfo(run.kit, 0, MC_VDEC_GET_SEQUENCE, &sequence, sizeof *sequence);
        const uint32_t w = sequence->width, h = sequence->height;
        // I420 holds a full luma plane and two quarter-size chroma planes. For 1920 by 1080 that
        // is 3110400 bytes, with the second plane at 2073600 and the third at 2592000. Widening to
        // size_t first keeps the products out of 32-bit arithmetic.
        run.picture.assign(size_t{w} * h * 3 / 2, 0);
        run.record.width = w;
        run.record.height = h;
        run.record.fourcc = MC_VDEC_FOURCC_I420;
        run.record.plane[0] = run.picture.data();
        run.record.plane[1] = run.picture.data() + size_t{w} * h;
        run.record.plane[2] = run.record.plane[1] + size_t{w / 2} * (h / 2);
        run.record.stride[0] = w;
        run.record.stride[1] = run.record.stride[2] = w / 2;
        return;
    }
    int64_t *time[2] = {};
    run.kit->auxinfo(run.kit, 0, run.hevc ? MC_HEVC_GET_TIME : MC_VDEC_GET_TIME, time, run.hevc ? 16 : 8);
    // The kit writes the picture through the planes set up above; only a return of 0 counts as a
    // picture.
    if (run.kit->auxinfo(run.kit, 0, MC_VDEC_GET_PICTURE, &run.record, sizeof run.record) == 0) ++run.pictures;
}

// The video output fifo's callback: one PES, fed to the kit at once.
int32_t videoChunk(mc_stream_object_t *reader, uint32_t, uint32_t option, void *info, uint32_t size) {
    // Other requests and sizes are answered with 0 and left alone, so the copy into chunk below
    // reads exactly one whole record.
    if (option != MP2DMUX_CHUNK_INFO || size != sizeof(mp2dmux_chunk_info)) return 0;
    auto &run = *static_cast<Run *>(reader->context);
    mp2dmux_chunk_info chunk;
    std::memcpy(&chunk, info, sizeof chunk);
    std::vector<uint8_t> bytes(static_cast<size_t>(chunk.length));
    // The fifo hands out at most chunk_size bytes at a time, so a long PES is put together from
    // pieces. confirm comes after the copy, because it gives the requested bytes back to the fifo.
    for (size_t done = 0; done < bytes.size();) {
        const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(bytes.size() - done), reader->chunk_size(reader));
        std::memcpy(bytes.data() + done, reader->request(reader, n), n);
        reader->confirm(reader, n);
        done += n;
    }
    // The time is set before the bytes it belongs to are fed. HEVC is passed both values, 16
    // bytes, and H.264 only the first, 8 bytes.
    int64_t time[2] = {chunk.time, 0};
    run.kit->auxinfo(run.kit, 0, run.hevc ? MC_HEVC_SET_TIME : MC_VDEC_SET_TIME, time, run.hevc ? 16 : 8);
    const uint8_t *data = bytes.data();
    uint32_t left = static_cast<uint32_t>(bytes.size());
    // The kit may take fewer bytes than offered and stop for an event. With 5000 bytes left and
    // 3000 taken, the event is handled and 2000 are offered next. Even with nothing left the loop
    // calls again until no event is reported, so that pending pictures are fetched.
    for (;;) {
        const uint32_t took = run.kit->copybytes(run.kit, const_cast<uint8_t *>(data), left);
        const uint32_t status = static_cast<uint32_t>(run.kit->auxinfo(run.kit, 0, MC_VDEC_GET_STATUS, nullptr, 0));
        if (status & MC_VDEC_EVENT) takeEvents(run, status);
        data += took;
        left -= took;
        if (left == 0 && !(status & MC_VDEC_EVENT)) return 0;
    }
}

// Pictures the kits made of the whole file.
long kitPictures(const std::vector<uint8_t> &ts, bool hevc) {
    Run run;
    run.hevc = hevc;
    run.kit = hevc ? open_hevcin_Video_stream_ex(nullptr, nullptr, nullptr) : open_h264in_Video_stream_ex(nullptr, nullptr, nullptr);
    fifo_buf_t *input = new_fifo_buf(38502400, 9625600);
    fifo_buf_t *video = new_fifo_buf(8388608, 262144);
    // Callback and context are in place before any data enters the demultiplexer, since the PES
    // are consumed from within its writes.
    video->reader.auxinfo = videoChunk;
    video->reader.context = &run;
    mp2dmux_settings settings{};
    settings.stream_mode = 1;
    settings.split_audio = 1;
    mp2dmux_tt *demux = mp2DemuxNew(get_rc_ex, nullptr, &settings);
    mp2dmux_stream_mode_init init{};
    init.input = &input->reader;
    init.enable = 1;
    mp2DemuxStreamModeInit(demux, &init);
    bool added = false;
    // 48128 bytes are 256 transport packets of 188 bytes, so a file that starts on a packet is
    // also cut between packets.
    for (size_t at = 0; at < ts.size(); at += 48128) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(48128, ts.size() - at));
        input->writer.copybytes(&input->writer, const_cast<uint8_t *>(ts.data() + at), n);
        mp2dmux_chunk_info info{};
        const int parsed = input->writer.auxinfo(&input->writer, 0, MP2DMUX_CHUNK_INFO, &info, sizeof info);
        // The streams can be looked up only once the demultiplexer answers 0. The flag makes this
        // happen a single time, so no stream is added twice.
        if (parsed == 0 && !added) {
            mp2dmux_program_info program{};
            mp2DemuxGetProgramInfo(demux, &program, 0);
            for (uint32_t s = 0; s < program.stream_count; ++s) {
                mp2dmux_stream_format format{};
                mp2DemuxGetStreamFormat(demux, &format, 0, s);
                if (format.kind != MP2DMUX_KIND_VIDEO) continue;
                mp2dmux_add_stream add{};
                add.output = &video->writer;
                add.stream_index = s;
                mp2DemuxStreamModeAddStream(demux, &add);
            }
            added = true;
        }
    }
    // The demultiplexer is finished and freed first, while the fifos and the kit that its output
    // reaches still exist. The kit follows, and the fifos go last.
    mp2DemuxStreamModeDone(demux, 1);
    mp2DemuxFree(demux);
    run.kit->done(run.kit, 0);
    run.kit->free(run.kit);
    free_fifo_buf(video);
    free_fifo_buf(input);
    return run.pictures;
}

// An empty file counts as missing, so one left by a broken run is made again.
bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// Picks the first two processors this process may already use, so a narrower mask set from outside
// is respected. If only one is allowed, the mask holds just that one.
void pinToTwoProcessors() {
    cpu_set_t allowed, two;
    sched_getaffinity(0, sizeof allowed, &allowed);
    CPU_ZERO(&two);
    for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            ++n;
        }
    sched_setaffinity(0, sizeof two, &two);
}

void measure(const char *name, const std::string &path, bool hevc) {
    std::ifstream in(path, std::ios::binary);
    // The file is read into memory before the clock starts, so the kits' time has no disk reads,
    // whereas ffmpeg's time includes starting the process and reading the file.
    const std::vector<uint8_t> ts{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Each side's best of three.
    double kitTime = 1e9, ffmpegTime = 1e9;
    long pictures = 0;
    for (int i = 0; i < 3; ++i) {
        kitTime = std::min(kitTime, zeb::bench::seconds([&] { pictures = kitPictures(ts, hevc); }));
        const std::string command = "ffmpeg -v quiet -threads 2 -i '" + path + "' -map 0:v:0 -f null - </dev/null";
        ffmpegTime = std::min(ffmpegTime, zeb::bench::seconds([&] {
            if (std::system(command.c_str()) != 0) std::fprintf(stderr, "ffmpeg failed on %s\n", path.c_str());
        }));
    }
    // Used for ffmpeg's rate only, as its output is not parsed; the kit's rate uses the pictures
    // it counted. The description given to tsgen has to keep this length and rate.
    const double frames = 500;  // ten seconds at 50 frames a second
    char label[64];
    std::snprintf(label, sizeof label, "kit_%s_1080p50_fps", name);
    zeb::bench::report(label, static_cast<double>(pictures) / kitTime, "fps");
    std::snprintf(label, sizeof label, "ffmpeg_%s_1080p50_fps", name);
    zeb::bench::report(label, frames / ffmpegTime, "fps");
    std::snprintf(label, sizeof label, "kit_%s_time_ratio", name);
    // Above 1 means the kit took longer: 2.5 s against 2.0 s gives 1.25.
    std::printf("%s: %.2f ratio\n", label, kitTime / ffmpegTime);
}

}  // namespace

int main() {
    // Pinning comes first because child processes inherit the mask, which is how ffmpeg gets the
    // same two processors.
    pinToTwoProcessors();
    const std::string folder = BENCH_FOLDER;
    const std::string h264 = folder + "/h264-1080p50.ts", hevc = folder + "/hevc10-1080p50.ts";
    if (!exists(h264) || !exists(hevc)) {
        std::fprintf(stderr, "making the 1080p50 multiplexes in %s (once)\n", folder.c_str());
        const std::string command = std::string("mkdir -p '") + folder + "' && '" + TSGEN_PROGRAM + "' '" + BENCH_DESCRIPTION +
                                    "' -o '" + folder + "' --start 2026-03-29T00:30:00Z --cache '" + TSGEN_CACHE + "' --quiet";
        // The files are looked for again after a successful exit, so that measure does not start
        // on a missing or empty one.
        if (std::system(command.c_str()) != 0 || !exists(h264) || !exists(hevc)) {
            std::fprintf(stderr, "tsgen failed\n");
            return 1;
        }
    }
    measure("h264", h264, false);
    measure("hevc", hevc, true);
    return 0;
}
