// The demultiplexer kit on real captures and the demo multiplexes against ffprobe: the programs,
// every audio frame (bytes and time), and the video and other PES payloads byte for byte.

#include <gtest/gtest.h>

#include <set>

#include "kit_harness.h"
#include "zeb_test.h"

namespace {

using kittest::Bytes;

// ffprobe unwraps a PTS past 2^33; the kit hands out the stream's own.
int64_t ticks(int64_t pts) { return (pts & ((int64_t{1} << 33) - 1)) * 300; }

std::string demoPath(const std::string &name) { return std::string(MCKIT_DEMO_FOLDER) + "/" + name; }

struct Capture {
    const char *name;
    bool demo;
};

class DemuxCapture : public ::testing::TestWithParam<Capture> {
protected:
    std::string path() const {
        const Capture &c = GetParam();
        return c.demo ? demoPath(c.name) : zeb::test::streamPath(c.name);
    }
};

std::string captureName(const ::testing::TestParamInfo<Capture> &info) {
    std::string name = info.param.name;
    for (char &c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

TEST_P(DemuxCapture, ProgramsEqualFfprobes) {
    const std::string file = path();
    if (file.empty()) GTEST_SKIP() << "capture not present";
    const Bytes ts = kittest::readFile(file);
    ASSERT_FALSE(ts.empty()) << file;
    kittest::DemuxHarness h;
    EXPECT_EQ(h.feed(ts), 0);
    const auto ours = h.programs();
    const auto theirs = kittest::probePrograms(file);
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(ours[i].number);
        EXPECT_EQ(ours[i].number, theirs[i].number);
        EXPECT_EQ(ours[i].pmtPid, theirs[i].pmtPid);
        EXPECT_EQ(ours[i].pcrPid, theirs[i].pcrPid);
        std::map<uint16_t, uint32_t> streams;
        for (const auto &s : ours[i].streams) streams[s.pid] = s.type;
        EXPECT_EQ(streams, theirs[i].streams);
    }
}

// Audio: each chunk is ffprobe's packet, bytes and time; only the frames of the PES cut by the
// file's end may be missing. Other streams: the chunks together are ffprobe's packets together, each chunk's time
// that of the packet it starts with.
TEST_P(DemuxCapture, ChunksEqualFfprobesPackets) {
    const std::string file = path();
    if (file.empty()) GTEST_SKIP() << "capture not present";
    const Bytes ts = kittest::readFile(file);
    const auto h = kittest::demuxWhole(ts);
    const auto probe = kittest::probePackets(file);
    std::set<uint16_t> pids;
    for (const auto &p : h->programs())
        for (const auto &s : p.streams) {
                if (!pids.insert(s.pid).second) continue;
                const auto packets = probe.packetsOf(s.pid);
                const auto &chunks = h->chunks[s.pid];
                SCOPED_TRACE(testing::Message() << "PID 0x" << std::hex << s.pid << " type 0x" << s.type);
                if (s.kind == MP2DMUX_KIND_AUDIO) {
                    // A first PES that starts mid-frame: ffmpeg glues its remains to the first
                    // frame, the kit skips them; from the first equal frame on both agree.
                    size_t k = 0, j = 0;
                    for (bool found = false; !found && k < std::min<size_t>(3, chunks.size()); k += found ? 0 : 1)
                        for (j = 0; j < std::min<size_t>(3, packets.size()) && !found; j += found ? 0 : 1)
                            found = kittest::md5(chunks[k].bytes) == packets[j].md5;
                    ASSERT_LE(chunks.size() - k, packets.size() - j);
                    EXPECT_GE(chunks.size() - k + 24, packets.size() - j) << "more than the last PES missing";
                    for (size_t i = 0; i + k < chunks.size(); ++i) {
                        ASSERT_EQ(kittest::md5(chunks[i + k].bytes), packets[i + j].md5) << "frame " << i + k;
                        if (packets[i + j].hasPts) {
                            EXPECT_EQ(chunks[i + k].time, ticks(packets[i + j].pts)) << "frame " << i + k;
                        }
                    }
                    continue;
                }
                Bytes joined;
                std::map<size_t, int64_t> times;
                for (const auto &c : chunks) {
                    times[joined.size()] = c.time;
                    joined.insert(joined.end(), c.bytes.begin(), c.bytes.end());
                }
                size_t offset = 0, compared = 0;
                for (const auto &p : packets) {
                    if (offset + p.size > joined.size()) break;
                    ASSERT_EQ(kittest::md5(joined.data() + offset, p.size), p.md5) << "packet at " << offset;
                    const auto t = times.find(offset);
                    if (t != times.end() && p.hasPts && s.kind == MP2DMUX_KIND_VIDEO) {
                        EXPECT_EQ(t->second, ticks(p.pts)) << "chunk at " << offset;
                    }
                    offset += p.size;
                    ++compared;
                }
                // The last PES waits for the next unit start; a video PES holds at most a few packets.
                EXPECT_GE(compared + 4, packets.size());
            }
}

INSTANTIATE_TEST_SUITE_P(Captures, DemuxCapture,
                         ::testing::Values(Capture{"au-dvbt-mpeg2-latm-teletext.ts", false},
                                           Capture{"fr-dvbt-h264-eac3-dvbsub.ts", false},
                                           Capture{"fr-dvbt-eac3-eit-schedule.ts", false},
                                           Capture{"fr-teletext-subtitles.ts", false},
                                           Capture{"hr-hevc-corrupt.ts", false},
                                           Capture{"it-dvbt-mux-mpeg2-hevc-mp2-teletext.ts", false},
                                           Capture{"474000.ts", true}, Capture{"482000-plp0.ts", true},
                                           Capture{"482000-plp1.ts", true}, Capture{"546000.ts", true}),
                         captureName);

}  // namespace
