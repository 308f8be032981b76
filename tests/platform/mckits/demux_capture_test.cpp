// The demultiplexer kit on real captures and the demo multiplexes against ffprobe: the programs,
// every audio frame (bytes and time), and the video and other PES payloads byte for byte.

#include <gtest/gtest.h>

#include <set>

#include "kit_harness.h"
#include "ts_builder.h"
#include "ts_packet.h"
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
        for (const auto &s : ours[i].streams) {
            streams[s.pid] = s.type;
            // What ffmpeg decodes as video or audio the kit cuts as such.
            const std::string &type = theirs[i].types.at(s.pid);
            if (type == "video" || type == "audio") {
                EXPECT_EQ(s.kind, type == "video" ? MP2DMUX_KIND_VIDEO : MP2DMUX_KIND_AUDIO) << s.pid;
            }
        }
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

namespace {

struct Damage {
    size_t hits = 0;   // packets with a transport error or after a continuity gap
    size_t units = 0;  // PES starts
    bool scrambled = false;
};

// The damage on one PID, counted independently of the kit.
Damage damageOn(const Bytes &ts, uint16_t pid) {
    Damage d;
    int last = -1;
    for (size_t i = 0; i + 188 <= ts.size(); i += 188) {
        const zeb::ts::TsPacketView p(&ts[i]);
        if (!p.synced() || p.pid() != pid) continue;
        if (p.scrambling()) d.scrambled = true;
        if (p.transportError()) ++d.hits;
        if (p.payloadUnitStart()) ++d.units;
        if (!p.hasPayload()) continue;
        const int cc = p.continuityCounter();
        if (last >= 0 && cc != last && cc != ((last + 1) & 0x0F)) ++d.hits;
        last = cc;
    }
    return d;
}

// A capture with transport errors, continuity gaps and scrambled packets: what comes out is
// ffprobe's frames and PES in order, with only those that damage hit left out. Its PMT never
// passes its CRC, so the kit learns the program from a good copy made of ffprobe's view of it.
TEST(DemuxDamagedCapture, DamageCostsOnlyTheUnitsItHits) {
    ZEB_REQUIRE_STREAM(path, "sat-tei-crc-cc-errors-teletext.ts");
    const Bytes ts = kittest::readFile(path);
    const auto programs = kittest::probePrograms(path);
    ASSERT_EQ(programs.size(), 1u);
    const auto &program = programs[0];

    kittest::DemuxHarness learn;
    EXPECT_NE(learn.feed(ts), 0) << "no PMT with a good CRC";

    zeb::test::TsWriter psi;
    psi.sections(0x0000, {zeb::test::psiSection(0x00, 1, {static_cast<uint8_t>(program.number >> 8),
                                                          static_cast<uint8_t>(program.number),
                                                          static_cast<uint8_t>(0xE0 | (program.pmtPid >> 8)),
                                                          static_cast<uint8_t>(program.pmtPid)}, 9)});
    Bytes body = {static_cast<uint8_t>(0xE0 | (program.pcrPid >> 8)), static_cast<uint8_t>(program.pcrPid), 0xF0, 0x00};
    for (const auto &[pid, type] : program.streams)
        body.insert(body.end(), {static_cast<uint8_t>(type), static_cast<uint8_t>(0xE0 | (pid >> 8)),
                                 static_cast<uint8_t>(pid), 0xF0, 0x00});
    psi.sections(program.pmtPid, {zeb::test::psiSection(0x02, program.number, body, 9)});
    kittest::DemuxHarness h;
    ASSERT_EQ(h.feed(psi.stream()), 0);
    h.addAll();
    h.feed(ts);

    const auto probe = kittest::probePackets(path);
    size_t audioFrames = 0;
    for (const auto &[pid, chunks] : h.chunks) {
        SCOPED_TRACE(testing::Message() << "PID 0x" << std::hex << pid);
        if (program.streams.at(pid) != 0x03 && program.streams.at(pid) != 0x04) continue;
        const Damage damage = damageOn(ts, pid);
        if (damage.scrambled) continue;  // ffprobe's frames of scrambled audio are noise
        const auto packets = probe.packetsOf(pid);
        size_t j = 0;
        for (const auto &c : chunks) {
            const std::string sum = kittest::md5(c.bytes);
            while (j < packets.size() && packets[j].md5 != sum) ++j;
            ASSERT_LT(j, packets.size()) << "a frame ffprobe does not have";
            ++j;
        }
        audioFrames += chunks.size();
        const size_t framesPerPes = (packets.size() + damage.units - 1) / damage.units;
        EXPECT_LE(packets.size() - chunks.size(), damage.hits * (framesPerPes + 1)) << "more lost than the damage explains";
        EXPECT_GT(damage.hits, 0u);
    }
    EXPECT_GT(audioFrames, 10u);
}

TEST(DemuxDamagedCapture, NoProgramsWithoutAPat) {
    ZEB_REQUIRE_STREAM(path, "uk-eit-syncloss.ts");
    kittest::DemuxHarness h;
    EXPECT_NE(h.feed(kittest::readFile(path)), 0);
    mp2dmux_file_info file;
    EXPECT_NE(mp2DemuxGetFileInfo(h.demux(), &file), 0);
}

}  // namespace
