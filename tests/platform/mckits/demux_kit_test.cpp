// The demultiplexer kit driven as the playback engine drives it, compared with ffprobe on the real
// captures and the demo multiplexes, and on hand-made streams for what those do not hold.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "kit_harness.h"
#include "kit_resources.h"
#include "ts_builder.h"
#include "ts_packet.h"
#include "zeb_test.h"

namespace {

using kittest::Bytes;
using kittest::DemuxHarness;
using kittest::Pair;
using zeb::test::TsWriter;

// A PES with a PTS in its header.
Bytes pesWithPts(uint8_t streamId, int64_t pts, const Bytes &data, bool unbounded = false) {
    Bytes pes = {0, 0, 1, streamId, 0, 0, 0x80, 0x80, 5};
    pes.push_back(static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E)));
    pes.push_back(static_cast<uint8_t>(pts >> 22));
    pes.push_back(static_cast<uint8_t>(0x01 | ((pts >> 14) & 0xFE)));
    pes.push_back(static_cast<uint8_t>(pts >> 7));
    pes.push_back(static_cast<uint8_t>(0x01 | ((pts << 1) & 0xFE)));
    pes.insert(pes.end(), data.begin(), data.end());
    const size_t length = unbounded ? 0 : pes.size() - 6;
    pes[4] = static_cast<uint8_t>(length >> 8);
    pes[5] = static_cast<uint8_t>(length);
    return pes;
}

// PAT with one program 1 on PMT PID 0x100, whose PMT lists the given (type, PID) streams with
// optional descriptors.
struct EsEntry {
    uint8_t type;
    uint16_t pid;
    Bytes descriptors;
};
void writePsi(TsWriter &ts, const std::vector<EsEntry> &streams) {
    ts.sections(0x0000, {zeb::test::psiSection(0x00, 0x0042, {0x00, 0x01, 0xE1, 0x00})});
    Bytes body = {0xE1, 0x01, 0xF0, 0x00};
    for (const auto &s : streams) {
        body.push_back(s.type);
        body.push_back(static_cast<uint8_t>(0xE0 | (s.pid >> 8)));
        body.push_back(static_cast<uint8_t>(s.pid));
        body.push_back(static_cast<uint8_t>(0xF0 | (s.descriptors.size() >> 8)));
        body.push_back(static_cast<uint8_t>(s.descriptors.size()));
        body.insert(body.end(), s.descriptors.begin(), s.descriptors.end());
    }
    ts.sections(0x0100, {zeb::test::psiSection(0x02, 0x0001, body)});
}

// An MPEG-1 layer II frame of 48 kHz, 192 kbit/s (576 bytes), its payload bytes all `fill`.
Bytes mp2Frame(uint8_t fill) {
    Bytes frame(576, fill);
    frame[0] = 0xFF;
    frame[1] = 0xFD;
    frame[2] = 0xA4;
    frame[3] = 0x04;
    return frame;
}

TEST(DemuxKit, NeedsTheAllocatorResources) {
    mp2dmux_settings settings{};
    EXPECT_EQ(mp2DemuxNew(nullptr, nullptr, &settings), nullptr);
    auto noAllocator = [](void *, const char *) -> mc_resource_fn { return nullptr; };
    EXPECT_EQ(mp2DemuxNew(noAllocator, nullptr, &settings), nullptr);
    mp2DemuxFree(nullptr);
}

// Every allocation of the kit goes through "malloc_ex" and comes back through "free_ex".
int g_live = 0;
int g_total = 0;
void *countingMalloc(void *, size_t size) {
    ++g_live;
    ++g_total;
    return std::malloc(size);
}
void countingFree(void *, void *p) {
    --g_live;
    std::free(p);
}
mc_resource_fn countingResources(void *, const char *name) {
    if (std::strcmp(name, "malloc_ex") == 0) return reinterpret_cast<mc_resource_fn>(countingMalloc);
    if (std::strcmp(name, "free_ex") == 0) return reinterpret_cast<mc_resource_fn>(countingFree);
    return nullptr;
}

TEST(DemuxKit, AllocatesThroughItsResources) {
    TsWriter ts;
    writePsi(ts, {{0x03, 0x200, {}}});
    ts.pes(0x200, pesWithPts(0xC0, 9000, mp2Frame(1)));
    const Pair input(new_fifo_buf(1 << 20, 1 << 16));
    g_live = g_total = 0;
    mp2dmux_settings settings{};
    mp2dmux_tt *demux = mp2DemuxNew(countingResources, nullptr, &settings);
    ASSERT_NE(demux, nullptr);
    mp2dmux_stream_mode_init init{};
    init.input = &input->reader;
    init.enable = 1;
    ASSERT_EQ(mp2DemuxStreamModeInit(demux, &init), 0);
    const Bytes bytes = ts.stream();
    input->writer.copybytes(&input->writer, const_cast<uint8_t *>(bytes.data()), static_cast<u32>(bytes.size()));
    mp2dmux_chunk_info info{};
    EXPECT_EQ(input->writer.auxinfo(&input->writer, 0, MP2DMUX_CHUNK_INFO, &info, sizeof info), 0);
    EXPECT_GT(g_total, 3);
    mp2DemuxStreamModeDone(demux, 1);
    mp2DemuxFree(demux);
    EXPECT_EQ(g_live, 0);
}

TEST(DemuxKit, ParseSucceedsOnceThePatAndEveryPmtAreKnown) {
    DemuxHarness h;
    mp2dmux_file_info file;
    EXPECT_NE(mp2DemuxGetFileInfo(h.demux(), &file), 0);

    TsWriter pat;
    pat.sections(0x0000, {zeb::test::psiSection(0x00, 0x0042, {0x00, 0x01, 0xE1, 0x00, 0x00, 0x02, 0xE1, 0x10})});
    EXPECT_NE(h.feed(pat.stream()), 0);
    ASSERT_EQ(mp2DemuxGetFileInfo(h.demux(), &file), 0);
    EXPECT_EQ(file.program_count, 2u);
    EXPECT_EQ(file.transport_stream_id, 0x42u);
    EXPECT_EQ(file.packet_size, 188u);
    mp2dmux_program_info program;
    EXPECT_NE(mp2DemuxGetProgramInfo(h.demux(), &program, 0), 0);

    TsWriter pmts;
    pmts.sections(0x0100, {zeb::test::psiSection(0x02, 0x0001, {0xE1, 0x01, 0xF0, 0x00, 0x1B, 0xE1, 0x01, 0xF0, 0x00})});
    // A PMT with a broken CRC is not taken.
    pmts.sections(0x0110, {zeb::test::withBadCrc(zeb::test::psiSection(0x02, 0x0002, {0xE1, 0x11, 0xF0, 0x00}))});
    EXPECT_NE(h.feed(pmts.stream()), 0);
    pmts.packets().clear();
    pmts.sections(0x0110, {zeb::test::psiSection(0x02, 0x0002,
                                                 {0xE1, 0x11, 0xF0, 0x00, 0x03, 0xE1, 0x12, 0xF0, 0x00, 0x06, 0xE1, 0x13,
                                                  0xF0, 0x03, 0x6A, 0x01, 0x00})});
    EXPECT_EQ(h.feed(pmts.stream()), 0);

    const auto programs = h.programs();
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].number, 1);
    EXPECT_EQ(programs[0].pcrPid, 0x101);
    ASSERT_EQ(programs[0].streams.size(), 1u);
    EXPECT_EQ(programs[0].streams[0].pid, 0x101);
    EXPECT_EQ(programs[0].streams[0].type, 0x1Bu);
    EXPECT_EQ(programs[0].streams[0].kind, MP2DMUX_KIND_VIDEO);
    ASSERT_EQ(programs[1].streams.size(), 2u);
    EXPECT_EQ(programs[1].streams[0].kind, MP2DMUX_KIND_AUDIO);
    EXPECT_EQ(programs[1].streams[1].kind, MP2DMUX_KIND_AUDIO) << "type 6 with an AC-3 descriptor";
    mp2dmux_stream_format format;
    EXPECT_NE(mp2DemuxGetStreamFormat(h.demux(), &format, 1, 2), 0);
    EXPECT_NE(mp2DemuxGetProgramInfo(h.demux(), &program, 2), 0);
}

// A section header with a section_length of 0 is skipped, and the section behind it is read (the
// demultiplexer used to loop on it for ever).
TEST(DemuxKit, AnEmptySectionIsSkipped) {
    TsWriter pat;
    pat.sections(0x0000, {Bytes{0x00, 0xB0, 0x00}, zeb::test::psiSection(0x00, 0x0042, {0x00, 0x01, 0xE1, 0x00})});
    DemuxHarness h;
    h.feed(pat.stream());
    mp2dmux_file_info file;
    ASSERT_EQ(mp2DemuxGetFileInfo(h.demux(), &file), 0);
    EXPECT_EQ(file.program_count, 1u);
    EXPECT_EQ(file.transport_stream_id, 0x42u);
}

TEST(DemuxKit, StreamModeTakesTheReaderSlotsAndGivesThemBack) {
    const Pair input(new_fifo_buf(1 << 20, 1 << 16));
    mp2dmux_settings settings{};
    mp2dmux_tt *demux = mp2DemuxNew(get_rc_ex, nullptr, &settings);
    ASSERT_NE(demux, nullptr);
    mp2dmux_stream_mode_init init{};
    init.input = &input->reader;
    init.enable = 1;
    ASSERT_EQ(mp2DemuxStreamModeInit(demux, &init), 0);
    EXPECT_NE(input->reader.auxinfo, &fifor_auxinfo);
    // Only chunk announcements make it read; a partial packet waits in the kit.
    const Bytes partial(100, 0x47);
    input->writer.copybytes(&input->writer, const_cast<uint8_t *>(partial.data()), 100);
    EXPECT_EQ(input->writer.auxinfo(&input->writer, 0, 0x10010, nullptr, 0), 0);
    EXPECT_EQ(fifor_usable_bytes(&input->reader), 100u);
    mp2dmux_chunk_info info{};
    input->writer.auxinfo(&input->writer, 0, MP2DMUX_CHUNK_INFO, &info, sizeof info);
    EXPECT_EQ(fifor_usable_bytes(&input->reader), 0u);
    mp2DemuxStreamModeDone(demux, 1);
    EXPECT_EQ(input->reader.auxinfo, &fifor_auxinfo);
    EXPECT_EQ(input->reader.context, nullptr);
    mp2DemuxFree(demux);
}

// Audio frames cut at their headers: the first frame of a PES takes its time, the next ones a
// frame duration (1152 samples at 48 kHz = 2160 x 300 ticks) more each.
TEST(DemuxKit, AudioIsCutIntoFramesWithTimes) {
    TsWriter ts;
    writePsi(ts, {{0x03, 0x200, {}}});
    Bytes three;
    for (uint8_t i = 1; i <= 3; ++i) {
        const Bytes f = mp2Frame(i);
        three.insert(three.end(), f.begin(), f.end());
    }
    ts.pes(0x200, pesWithPts(0xC0, 90000, three));
    ts.pes(0x200, pesWithPts(0xC0, 90000 + 3 * 2160, mp2Frame(4)));
    // A PES without a time: its frames continue from the one before.
    ts.pes(0x200, zeb::test::pesPacket(0xC0, mp2Frame(5)));

    DemuxHarness h;
    ASSERT_EQ(h.feed(ts.stream(), 1000), 0);
    h.addAll();
    h.feed(ts.stream());
    const auto &chunks = h.chunks[0x200];
    ASSERT_EQ(chunks.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(chunks[i].bytes, mp2Frame(static_cast<uint8_t>(i + 1))) << i;
        EXPECT_EQ(chunks[i].time, (90000 + int64_t(i) * 2160) * 300) << i;
    }
}

// An unbounded video PES is one chunk, handed out at the next unit start; one of 4 MiB or more comes
// in pieces below 4 MiB, the first with the PES time.
TEST(DemuxKit, VideoIsOnePesAChunkBelowFourMebibytes) {
    TsWriter ts;
    writePsi(ts, {{0x1B, 0x300, {}}});
    const Bytes small = zeb::test::counting(5000, 7);
    const Bytes large = zeb::test::counting(MP2DMUX_MAX_CHUNK + 1000, 3);
    ts.pes(0x300, pesWithPts(0xE0, 1000, small, true));
    ts.pes(0x300, pesWithPts(0xE0, 4600, large, true));
    ts.pes(0x300, pesWithPts(0xE0, 8200, small, true));

    DemuxHarness h;
    TsWriter psiOnly;
    writePsi(psiOnly, {{0x1B, 0x300, {}}});
    ASSERT_EQ(h.feed(psiOnly.stream()), 0);
    h.addAll();
    h.feed(ts.stream());
    const auto &chunks = h.chunks[0x300];
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].bytes, small);
    EXPECT_EQ(chunks[0].time, 1000 * 300);
    EXPECT_EQ(chunks[1].bytes.size(), MP2DMUX_MAX_CHUNK - 1);
    EXPECT_EQ(chunks[1].time, 4600 * 300);
    EXPECT_EQ(chunks[2].bytes.size(), 1001u);
    EXPECT_EQ(chunks[2].time, -1);
    Bytes joined = chunks[1].bytes;
    joined.insert(joined.end(), chunks[2].bytes.begin(), chunks[2].bytes.end());
    EXPECT_EQ(joined, large);
}

// Damage costs the PES or frame it hits: a transport error, a lost packet, a scrambled packet
// and a broken sync byte each lose one unit, and everything after them comes through.
TEST(DemuxKit, DamageCostsOnlyTheUnitItHits) {
    enum Damage { Tei, Lost, Scrambled, SyncByte };
    for (Damage damage : {Tei, Lost, Scrambled, SyncByte}) {
        SCOPED_TRACE(damage);
        TsWriter ts;
        writePsi(ts, {{0x03, 0x200, {}}, {0x1B, 0x300, {}}});
        for (int i = 0; i < 6; ++i) {
            ts.pes(0x200, pesWithPts(0xC0, 9000 + i * 2160, mp2Frame(static_cast<uint8_t>(i))));
            ts.pes(0x300, pesWithPts(0xE0, 9000 + i * 3600, zeb::test::counting(1000, static_cast<uint8_t>(i)), true));
        }
        ts.pes(0x300, pesWithPts(0xE0, 99999, zeb::test::counting(10), true));
        // The third audio PES (packets 4 to 7 of PID 0x200 counting from its first) and the third
        // video PES are hit in their second packet.
        std::vector<size_t> audio, video;
        for (size_t i = 0; i < ts.packets().size(); ++i) {
            const auto &p = ts.packets()[i];
            const uint16_t pid = zeb::ts::TsPacketView(p.data()).pid();
            if (pid == 0x200) audio.push_back(i);
            if (pid == 0x300) video.push_back(i);
        }
        const size_t audioPerPes = audio.size() / 6, videoPerPes = (video.size() - 1) / 6;
        std::vector<Bytes> packets = ts.packets();
        std::vector<size_t> hit = {audio[2 * audioPerPes + 1], video[2 * videoPerPes + 1]};
        for (size_t index : hit) {
            Bytes &p = packets[index];
            if (damage == Tei) p[1] |= 0x80;
            if (damage == Scrambled) p[3] |= 0x80;
            if (damage == SyncByte) p[0] = 0xFF;
        }
        Bytes stream;
        for (size_t i = 0; i < packets.size(); ++i) {
            if (damage == Lost && std::find(hit.begin(), hit.end(), i) != hit.end()) continue;
            stream.insert(stream.end(), packets[i].begin(), packets[i].end());
        }
        TsWriter psiOnly;
        writePsi(psiOnly, {{0x03, 0x200, {}}, {0x1B, 0x300, {}}});
        DemuxHarness h;
        ASSERT_EQ(h.feed(psiOnly.stream()), 0);
        h.addAll();
        h.feed(stream, 777);
        const auto &a = h.chunks[0x200];
        ASSERT_EQ(a.size(), 5u);
        for (size_t i = 0, frame = 0; i < a.size(); ++i, ++frame) {
            if (frame == 2) ++frame;
            EXPECT_EQ(a[i].bytes, mp2Frame(static_cast<uint8_t>(frame)));
            EXPECT_EQ(a[i].time, (9000 + int64_t(frame) * 2160) * 300);
        }
        const auto &v = h.chunks[0x300];
        ASSERT_EQ(v.size(), 5u);
        for (size_t i = 0, pes = 0; i < v.size(); ++i, ++pes) {
            if (pes == 2) ++pes;
            EXPECT_EQ(v[i].bytes, zeb::test::counting(1000, static_cast<uint8_t>(pes)));
            EXPECT_EQ(v[i].time, (9000 + int64_t(pes) * 3600) * 300);
        }
    }
}

// One output fifo shared by the added streams, whose reader either takes each chunk as it is
// announced or leaves everything in the fifo.
struct SharedOutput {
    struct Announced {
        uint16_t pid;
        size_t length;
    };
    Pair pair;
    bool consume = true;
    std::vector<Announced> announced;
    std::map<uint16_t, std::vector<Bytes>> taken;

    SharedOutput(u32 capacity, u32 reserve, bool consumeChunks)
        : pair(new_fifo_buf(capacity, reserve)), consume(consumeChunks) {
        pair->reader.auxinfo = onChunk;
        pair->reader.context = this;
    }

    static Bytes read(mc_stream_object_t *reader, size_t length) {
        Bytes out;
        while (out.size() < length) {
            const u32 n = std::min<u32>(static_cast<u32>(length - out.size()), reader->chunk_size(reader));
            const u8 *window = reader->request(reader, n);
            if (!window) return out;
            out.insert(out.end(), window, window + n);
            reader->confirm(reader, n);
        }
        return out;
    }

    static i32 onChunk(mc_stream_object_t *reader, u32, u32 option, void *info, u32) {
        if (option != MP2DMUX_CHUNK_INFO) return 0;
        auto *self = static_cast<SharedOutput *>(reader->context);
        mp2dmux_chunk_info chunk;
        std::memcpy(&chunk, info, sizeof chunk);
        const auto length = static_cast<size_t>(chunk.length);
        self->announced.push_back({static_cast<uint16_t>(chunk.pid), length});
        if (self->consume) self->taken[static_cast<uint16_t>(chunk.pid)].push_back(read(reader, length));
        return 0;
    }

    // What a reader that left the fifo alone finds in it, cut as announced.
    void takeLeftOver() {
        for (const Announced &a : announced) taken[a.pid].push_back(read(&pair->reader, a.length));
    }
};

// Each PID's chunks as "PID: size/md5 ...", short enough to read in a failure.
std::string summary(const std::map<uint16_t, std::vector<Bytes>> &chunks) {
    std::string out;
    for (const auto &[pid, list] : chunks) {
        out += std::to_string(pid) + ":";
        for (const Bytes &b : list) out += " " + std::to_string(b.size()) + "/" + kittest::md5(b).substr(0, 8);
        out += "\n";
    }
    return out;
}

// Units are written into the output as they come in, yet each reaches it whole or not at all, as
// if copied there once complete: below and above the room one write can take, around the ring's
// end, with two streams taking turns in one fifo, and into a fifo that fills because nobody reads.
TEST(DemuxKit, UnitsReachASharedOutputWholeOrNotAtAll) {
    struct Case {
        const char *name;
        u32 capacity;
        u32 reserve;  // one write window holds at most reserve - 1 bytes
        bool consume;
        std::vector<size_t> sizes;  // units of each stream, in turns
        size_t streams;
    };
    const Case cases[] = {
        {"read as they come, around the ring", 20000, 4096, true, {1000, 3000, 4100, 9000, 7, 4095, 4094, 6000, 2000}, 1},
        {"two streams in turns", 30000, 4096, true, {1000, 5000, 300, 3000, 12000, 700, 4000, 4000}, 2},
        {"nobody reads", 12000, 4096, false, {3000, 5000, 5000, 3000, 1000, 1, 200}, 1},
        {"nobody reads, two streams", 12000, 4096, false, {3000, 5000, 5000, 3000, 500, 2000, 200, 200}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t pids[] = {0x300, 0x301};
        std::vector<EsEntry> es;
        for (size_t i = 0; i < c.streams; ++i) es.push_back({0x1B, pids[i], {}});
        // Each stream's units with every other one unbounded, the last followed by a unit start.
        // A bounded unit ends with its last packet, an unbounded one at the next unit start.
        struct Unit {
            uint16_t pid;
            Bytes bytes;
            size_t stream;
            size_t endPacket;  // in its stream's packets
            size_t endsAt = 0;  // in the multiplex
        };
        std::vector<Unit> units;
        std::vector<TsWriter> perStream(c.streams);
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            const size_t k = i % c.streams;
            const bool unbounded = i % 2;
            Unit unit{pids[k], zeb::test::counting(c.sizes[i], static_cast<uint8_t>(i)), k, 0};
            perStream[k].pes(unit.pid, pesWithPts(0xE0, 1000 * i, unit.bytes, unbounded));
            unit.endPacket = perStream[k].packets().size() - (unbounded ? 0 : 1);
            units.push_back(std::move(unit));
        }
        for (size_t k = 0; k < c.streams; ++k) perStream[k].pes(pids[k], pesWithPts(0xE0, 0, {1}, true));
        Bytes stream;
        for (size_t n = 0, at = 0;; ++n) {
            bool any = false;
            for (size_t k = 0; k < c.streams; ++k) {
                if (n >= perStream[k].packets().size()) continue;
                const Bytes &packet = perStream[k].packets()[n];
                stream.insert(stream.end(), packet.begin(), packet.end());
                for (Unit &u : units) {
                    if (u.stream == k && u.endPacket == n) u.endsAt = at;
                }
                ++at;
                any = true;
            }
            if (!any) break;
        }
        // What copying each unit into the fifo once it ended would have left there.
        std::stable_sort(units.begin(), units.end(), [](const Unit &a, const Unit &b) { return a.endsAt < b.endsAt; });
        std::map<uint16_t, std::vector<Bytes>> expected;
        size_t used = 0;
        for (const Unit &u : units) {
            if (!c.consume && used + u.bytes.size() > c.capacity) continue;
            if (!c.consume) used += u.bytes.size();
            expected[u.pid].push_back(u.bytes);
        }

        SharedOutput output(c.capacity, c.reserve, c.consume);
        TsWriter psi;
        writePsi(psi, es);
        DemuxHarness h;
        ASSERT_EQ(h.feed(psi.stream()), 0);
        for (u32 i = 0; i < c.streams; ++i) {
            mp2dmux_add_stream add;
            std::memset(&add, 0, sizeof add);
            add.output = &output.pair->writer;
            add.stream_index = i;
            ASSERT_EQ(mp2DemuxStreamModeAddStream(h.demux(), &add), 0);
        }
        h.feed(stream, 1000);
        if (!c.consume) output.takeLeftOver();
        EXPECT_EQ(summary(output.taken), summary(expected));
    }
}

// Any split of the input gives the same chunks.
TEST(DemuxKit, AnySplitGivesTheSameChunks) {
    ZEB_REQUIRE_STREAM(path, "au-dvbt-mpeg2-latm-teletext.ts");
    const Bytes ts = kittest::readFile(path);
    const auto whole = kittest::demuxWhole(ts);
    for (size_t piece : {1u, 187u, 189u, 1000u}) {
        SCOPED_TRACE(piece);
        DemuxHarness learn;
        learn.feed(ts);
        DemuxHarness h;
        h.feed(kittest::psiPackets(ts, learn.programs()));
        h.addAll();
        h.feed(ts, piece);
        ASSERT_EQ(h.chunks.size(), whole->chunks.size());
        for (const auto &[pid, chunks] : whole->chunks) {
            const auto &other = h.chunks[pid];
            ASSERT_EQ(other.size(), chunks.size()) << pid;
            for (size_t i = 0; i < chunks.size(); ++i) {
                EXPECT_EQ(other[i].bytes, chunks[i].bytes);
                EXPECT_EQ(other[i].time, chunks[i].time);
            }
        }
    }
}

}  // namespace
