// The generator's output as independent decoders see it: ffprobe for the programs and streams,
// libdvbpsi for the SI, libzvbi for teletext, libavcodec for DVB subtitles; and what re-anchoring
// may and may not change.

#include "network_description.h"
#include "si/dvb_time.h"
#include "si_collector.h"
#include "teletext_decoder.h"
#include "ts_reader.h"
#include "zeb_test.h"

#include <dvbpsi/dr_40.h>
#include <dvbpsi/dr_41.h>
#include <dvbpsi/dr_48.h>
#include <dvbpsi/dr_4d.h>
#include <dvbpsi/dr_58.h>
#include <dvbpsi/dr_5a.h>
#include <dvbpsi/dr_83.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

namespace zeb::tsgen {
namespace {

const char *const kStart = "2026-03-29T00:30:00Z";  // zeb_tsgen_fixture's default start

NetworkSpec network() { return parseNetworkDescription(test::readFile(TSGEN_TEST_NETWORK)); }

// Pairs a generated file with the name of its multiplex in the network description, which says
// what the file should hold.
struct Fixture {
    const char *path;
    const char *mux;
};
const Fixture kFixtures[] = {{TSGEN_FIXTURE_T, "t"}, {TSGEN_FIXTURE_T2, "t2"}};

// Output (stdout and stderr) and exit status of a shell command.
std::pair<std::string, int> run(const std::string &command) {
    std::string out;
    // stderr is folded into the text so that a tool's complaints show in the failure message, and
    // so that a test can demand silence by comparing with "".
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return {"", -1};
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    const int status = pclose(pipe);
    // A child ended by a signal has no exit code and gives -1, as a failed popen does, so 0 means
    // that the command ended normally.
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// ffprobe's flat output as key -> value, quotes removed.
std::map<std::string, std::string> probe(const std::string &path) {
    const auto [text, rc] = run("ffprobe -v error -show_programs -of flat '" + path + "'");
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(rc, 0) << text;
    std::map<std::string, std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        // Without a final newline `end` is npos; substr then stops at the end of the text, and the
        // next line ends the loop.
        const std::string line = text.substr(pos, end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        // The split is at the first '=', so a value may hold further ones, and a line without any
        // is passed over.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        out[line.substr(0, eq)] = value;
    }
    return out;
}

// Lower case without leading zeros, so 0x0111 becomes "0x111", the form of ffprobe's stream ids
// that the test looks up.
std::string hexPid(uint16_t pid) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", pid);
    return buf;
}

TEST(TsgenFixtures, FfprobeListsProgramsNamesStreamsAndLanguages) {
    const NetworkSpec net = network();
    for (const Fixture &f : kFixtures) {
        const auto flat = probe(f.path);
        for (const ServiceSpec *s : net.servicesOf(*net.findMux(f.mux))) {
            std::string program;
            // ffprobe numbers the programs by its own count, so the prefix of this service's keys
            // is found through program_num. Indexes 0 to 15 are tried, and gaps do no harm.
            for (int k = 0; k < 16 && program.empty(); ++k)
                if (flat.count("programs.program." + std::to_string(k) + ".program_num") &&
                    flat.at("programs.program." + std::to_string(k) + ".program_num") == std::to_string(s->serviceId))
                    program = "programs.program." + std::to_string(k) + ".";
            ASSERT_FALSE(program.empty()) << "no program " << s->serviceId << " in " << f.path;
            EXPECT_EQ(flat.at(program + "pmt_pid"), std::to_string(s->pmtPid));
            EXPECT_EQ(flat.at(program + "tags.service_name"), s->name);
            EXPECT_EQ(flat.at(program + "tags.service_provider"), s->provider);

            // PID -> codec name, language, pixel format as the description asks.
            std::map<std::string, std::vector<std::string>> expected;
            // A service that shares streams lists the PIDs of the service it points to, so the
            // expectation is built from that one; name, provider and PMT PID above remain its own.
            const ServiceSpec &streams = s->sharesStreamsOf ? *net.findService(*s->sharesStreamsOf) : *s;
            if (streams.video) {
                // Indexed by the value of the codec enum, so the order must follow it. Both HEVC
                // entries have the same codec name, and the pixel format tells them apart.
                static const char *const names[] = {"mpeg2video", "h264", "hevc", "hevc"};
                expected[hexPid(streams.video->pid)] = {names[static_cast<int>(streams.video->codec)], "",
                                                        streams.video->codec == VideoCodec::Hevc10 ? "yuv420p10le" : "yuv420p"};
            }
            for (const AudioSpec &a : streams.audio) {
                static const char *const names[] = {"mp2", "aac_latm", "ac3", "eac3"};
                expected[hexPid(a.pid)] = {names[static_cast<int>(a.codec)], a.language, ""};
            }
            for (const DvbSubtitleSpec &d : streams.subtitles) expected[hexPid(d.pid)] = {"dvb_subtitle", d.language, ""};
            if (streams.teletext) expected[hexPid(streams.teletext->pid)] = {"dvb_teletext", streams.teletext->language, ""};

            // An unknown PID stops the test inside the loop, so comparing the count with the
            // expected size afterwards shows whether a stream is missing.
            size_t seen = 0;
            for (int j = 0; flat.count(program + "streams.stream." + std::to_string(j) + ".id"); ++j, ++seen) {
                const std::string st = program + "streams.stream." + std::to_string(j) + ".";
                const std::string pid = flat.at(st + "id");
                ASSERT_TRUE(expected.count(pid)) << "unexpected stream " << pid << " in " << s->name;
                const auto &want = expected.at(pid);
                EXPECT_EQ(flat.at(st + "codec_name"), want[0]) << pid;
                // An empty entry means that the description sets no expectation, as for the
                // language of a video stream.
                if (!want[1].empty()) {
                    // The first three letters are compared, so a tag that goes on after the first
                    // language code passes as well.
                    EXPECT_EQ(flat.at(st + "tags.language").substr(0, 3), want[1]) << pid;
                }
                if (!want[2].empty()) {
                    EXPECT_EQ(flat.at(st + "pix_fmt"), want[2]) << pid;
                }
            }
            EXPECT_EQ(seen, expected.size()) << s->name;
        }
    }
}

std::string str(const uint8_t *p, size_t n) { return std::string(reinterpret_cast<const char *>(p), n); }

TEST(TsgenFixtures, LibdvbpsiDecodesTheSiWithValidCrcs) {
    const NetworkSpec net = network();
    const int64_t start = parseUtcTime(kStart);
    for (const Fixture &f : kFixtures) {
        const MuxSpec &mux = *net.findMux(f.mux);
        // Twice, as the stick loops a file: libdvbpsi hands an EIT over when its first section comes
        // round again, and the far schedule comes once in ten seconds.
        test::SiCollector si;
        const std::vector<uint8_t> ts = test::readBinary(f.path);
        si.pushAll(ts);
        // gtest evaluates the message just when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(si.errors.empty()) << si.errors.front();
        si.pushAll(ts);
        // The first pass had to be free of errors, so whatever stands here came from the second,
        // where the continuity counters jump at the seam.
        for (const std::string &e : si.errors) EXPECT_NE(e.find("discontinuity"), std::string::npos) << e;  // the loop's jump

        ASSERT_FALSE(si.pats.empty());
        EXPECT_EQ(si.pats[0].transportStreamId, mux.transportStreamId);
        std::set<uint16_t> programs;
        for (const auto &[number, pid] : si.pats[0].programs) programs.insert(number);
        EXPECT_TRUE(programs.count(0));  // the network PID
        for (const ServiceSpec *s : net.servicesOf(mux)) EXPECT_TRUE(programs.count(s->serviceId)) << s->serviceId;

        // NIT actual: the whole network, each multiplex with its delivery system and channel numbers.
        ASSERT_FALSE(si.nits.empty());
        const test::DecodedNit &nit = si.nits[0];
        EXPECT_EQ(nit.networkId, net.networkId);
        // at(0) throws when the descriptor is absent, which gtest reports as a failure of this
        // test.
        auto name = test::decodeDescriptor(*test::withTag(nit.descriptors, 0x40).at(0), dvbpsi_DecodeNetworkNameDr);
        ASSERT_TRUE(name);
        EXPECT_EQ(str(name->i_name_byte, name->i_name_length), net.name);
        ASSERT_EQ(nit.streams.size(), net.muxes.size());
        for (const test::DecodedNit::Stream &ts : nit.streams) {
            const MuxSpec *m = nullptr;
            for (const MuxSpec &candidate : net.muxes)
                if (candidate.transportStreamId == ts.transportStreamId) m = &candidate;
            // Still null when the NIT lists a transport stream that the description does not know.
            ASSERT_TRUE(m);
            if (m->system == DeliverySystem::DvbT) {
                auto terr = test::decodeDescriptor(*test::withTag(ts.descriptors, 0x5A).at(0), dvbpsi_DecodeTerrDelivSysDr);
                ASSERT_TRUE(terr);
                // The descriptor counts in steps of 10 Hz, so kHz are multiplied by 100: 474000
                // kHz would be 47400000.
                EXPECT_EQ(terr->i_centre_frequency, m->frequencyKhz * 100);
            } else {
                // The T2 delivery system is an extension descriptor, read here byte by byte: its
                // extension tag, the PLP id, and the frequency in bytes 8 to 11, high byte first.
                // Hence the least length of 12.
                const auto &body = test::withTag(ts.descriptors, 0x7F).at(0)->body;
                ASSERT_GE(body.size(), 12u);
                EXPECT_EQ(body[0], 0x04);
                EXPECT_EQ(body[1], m->plpId);
                EXPECT_EQ(static_cast<uint32_t>(body[8] << 24 | body[9] << 16 | body[10] << 8 | body[11]), m->frequencyKhz * 100);
            }
            auto lcn = test::decodeDescriptor(*test::withTag(ts.descriptors, 0x83).at(0), dvbpsi_DecodeLCNDr);
            ASSERT_TRUE(lcn);
            const auto services = net.servicesOf(*m);
            ASSERT_EQ(lcn->i_number_of_entries, services.size());
            // Compared index by index, so the entries must come in the order of servicesOf(), not
            // just as the same set.
            for (size_t i = 0; i < services.size(); ++i) {
                EXPECT_EQ(lcn->p_entries[i].i_service_id, services[i]->serviceId);
                EXPECT_EQ(lcn->p_entries[i].i_logical_channel_number, *services[i]->lcn);
                EXPECT_EQ(lcn->p_entries[i].b_visible_service_flag != 0, services[i]->visible);
            }
        }

        // SDT actual: names in their tables, types.
        ASSERT_FALSE(si.sdts.empty());
        const test::DecodedSdt &sdt = si.sdts[0];
        EXPECT_EQ(sdt.transportStreamId, mux.transportStreamId);
        for (const ServiceSpec *s : net.servicesOf(mux)) {
            const test::DecodedSdt::Service *entry = nullptr;
            for (const auto &candidate : sdt.services)
                if (candidate.serviceId == s->serviceId) entry = &candidate;
            ASSERT_TRUE(entry) << s->serviceId;
            EXPECT_TRUE(entry->eitSchedule && entry->eitPresentFollowing);
            auto d = test::decodeDescriptor(entry->descriptors.at(0), dvbpsi_DecodeServiceDr);
            ASSERT_TRUE(d);
            EXPECT_EQ(d->i_service_type, s->serviceType);
            // The length 17 is given because the selector holds a zero byte, which would end a
            // plain C string: 3 selector bytes, 12 for "Test Radio S", then 0xFC and 'd'. The
            // literal is split because 'd' would otherwise be read as one more hex digit of \xFC.
            const std::string expectedName = s->name == "Test Radio Süd" ? std::string("\x10\x00\x01Test Radio S\xFC" "d", 17) : s->name;
            EXPECT_EQ(str(d->i_service_name, d->i_service_name_length), expectedName);
            // The other services use the default table, where ü is the accent byte 0xC8 followed
            // by 'u'.
            EXPECT_EQ(str(d->i_service_provider_name, d->i_service_provider_name_length),
                      s->name == "Test Radio Süd" ? std::string("\x10\x00\x01Zeb Pr\xFC" "fstelle", 17) : "Zeb Pr\xC8ufstelle");
        }

        // EIT: present/following around the start, schedule of eight days from midnight UTC.
        for (const ServiceSpec *s : net.servicesOf(mux)) {
            std::vector<const test::DecodedEvent *> pf;
            // Keyed by start time, so the repeats from the second pass fall on the same entry and
            // the walk below runs in time order. The pointers lead into si.eits, which no longer
            // grows at this point.
            std::map<int64_t, const test::DecodedEvent *> schedule;
            std::set<uint8_t> tables;
            for (const test::DecodedEit &eit : si.eits) {
                if (eit.serviceId != s->serviceId) continue;
                EXPECT_EQ(eit.transportStreamId, mux.transportStreamId);
                if (eit.tableId == 0x4E)
                    for (const auto &e : eit.events) pf.push_back(&e);
                // Open upwards, so a table from 0x60 on carrying this service would also land in
                // `tables` and break the comparison with 0x50 and 0x51.
                if (eit.tableId >= 0x50) {
                    tables.insert(eit.tableId);
                    // One schedule table spans four days, so the eight days take two tables and
                    // 0x51 is the last.
                    EXPECT_EQ(eit.lastTableId, 0x51);
                    for (const auto &e : eit.events) schedule[test::mjdTimeSeconds(e.start)] = &e;
                }
            }
            ASSERT_GE(pf.size(), 2u) << s->name;
            const int64_t presentStart = test::mjdTimeSeconds(pf[0]->start);
            // The present event must have begun by the start time and end after it, and the
            // following event must begin at the very second the present one ends.
            EXPECT_LE(presentStart, start);
            EXPECT_GT(presentStart + test::bcdDurationSeconds(pf[0]->duration), start);
            // Running status 4 means that the event is running.
            EXPECT_EQ(pf[0]->runningStatus, 4);
            EXPECT_EQ(test::mjdTimeSeconds(pf[1]->start), presentStart + test::bcdDurationSeconds(pf[0]->duration));
            for (const std::string &language : s->epgLanguages) {
                bool found = false;
                for (const test::RawDescriptor *d : test::withTag(pf[0]->descriptors, 0x4D)) {
                    auto e = test::decodeDescriptor(*d, dvbpsi_DecodeShortEventDr);
                    // |= keeps an earlier hit while the remaining descriptors are tried, and
                    // testing `e` first protects the reads when a descriptor does not decode.
                    found |= e && str(e->i_iso_639_code, 3) == language && e->i_event_name_length > 0;
                }
                EXPECT_TRUE(found) << s->name << " " << language;
            }
            EXPECT_EQ(tables, (std::set<uint8_t>{0x50, 0x51})) << s->name;
            ASSERT_FALSE(schedule.empty());
            // `t` is where the next event has to begin. If the first lasts 5400 seconds from
            // midnight, the second must start at 01:30; a later start is a gap, an earlier one an
            // overlap. After the last event `t` must stand at 8 * 86400 seconds past midnight.
            int64_t t = utcMidnight(start);
            for (const auto &[begin, e] : schedule) {
                EXPECT_EQ(begin, t) << s->name << " gap or overlap at " << formatUtcTime(t);
                t = begin + test::bcdDurationSeconds(e->duration);
            }
            EXPECT_EQ(t, utcMidnight(start) + 8 * 86400) << s->name;
        }

        // EIT other: the other multiplexes' services, present/following (0x4F) and schedule (0x60..).
        for (const MuxSpec &other : net.muxes) {
            if (other.name == mux.name) continue;
            for (const ServiceSpec *s : net.servicesOf(other)) {
                size_t pfEvents = 0;
                std::set<uint8_t> tables;
                for (const test::DecodedEit &eit : si.eits) {
                    if (eit.serviceId != s->serviceId) continue;
                    EXPECT_EQ(eit.transportStreamId, other.transportStreamId);
                    EXPECT_TRUE(eit.tableId == 0x4F || eit.tableId >= 0x60) << s->name;
                    // Repeated tables are counted again, so this can check just a lower bound.
                    if (eit.tableId == 0x4F) pfEvents += eit.events.size();
                    if (eit.tableId >= 0x60) tables.insert(eit.tableId);
                }
                EXPECT_GE(pfEvents, 2u) << s->name;
                EXPECT_EQ(tables, (std::set<uint8_t>{0x60, 0x61})) << s->name;
            }
        }

        // TDT and TOT: the start time, and the German offset that changes at 01:00 UTC this night.
        bool sawTdt = false, sawTot = false;
        for (const test::DecodedTime &time : si.times) {
            const int64_t utc = test::mjdTimeSeconds(time.utc);
            EXPECT_GE(utc, start);
            // The file lasts about ten seconds, and its time tables must stay within that span.
            // The second pass brings the same times again, not later ones.
            EXPECT_LE(utc, start + 11);
            sawTdt |= time.tableId == 0x70;
            // A TDT carries the time alone; the offset descriptor belongs to the TOT, table 0x73.
            if (time.tableId != 0x73) continue;
            sawTot = true;
            auto lto = test::decodeDescriptor(time.descriptors.at(0), dvbpsi_DecodeLocalTimeOffsetDr);
            ASSERT_TRUE(lto);
            ASSERT_EQ(lto->i_local_time_offsets_number, 1);
            EXPECT_EQ(str(lto->p_local_time_offset[0].i_country_code, 3), "DEU");
            // Hours and minutes as decimal digits: 0x0100 is one hour and 0x0200 two, so this is
            // not the number 256.
            EXPECT_EQ(lto->p_local_time_offset[0].i_local_time_offset, 0x0100);
            EXPECT_EQ(test::formatMjdTime(lto->p_local_time_offset[0].i_time_of_change), "2026-03-29T01:00:00Z");
            EXPECT_EQ(lto->p_local_time_offset[0].i_next_time_offset, 0x0200);
        }
        EXPECT_TRUE(sawTdt && sawTot);
    }
}

// Smallest PTS of a PID, the start of the programmes' media time.
uint64_t firstPts(const std::vector<uint8_t> &ts, uint16_t pid) {
    // Stays at the maximum when no packet of the PID has a PTS. The minimum is taken because video
    // packets come in decoding order, where the first need not be shown first.
    uint64_t first = UINT64_MAX;
    for (const test::Pes &p : test::collectPes(ts, pid))
        if (p.pts) first = std::min(first, *p.pts);
    return first;
}

TEST(TsgenFixtures, TeletextDecodesWithLibzvbi) {
    const std::vector<uint8_t> ts = test::readBinary(TSGEN_FIXTURE_T);
    const uint64_t base = firstPts(ts, 0x0111);
    test::TeletextDecoder decoder;
    // Fed in stream order, because a teletext page is put together from rows spread over
    // successive packets.
    for (const test::Pes &pes : test::collectPes(ts, 0x0114)) decoder.feedPes(pes.bytes);
    // Page numbers are written as hex digits, so page 100 is 0x100 and the subtitle page 888 is
    // 0x888.
    const auto index = decoder.page(0x100);
    ASSERT_TRUE(index);
    EXPECT_NE(index->text.find("888  Untertitel"), std::string::npos);
    // Header clock: local time (CET) of the start, 01:30.
    EXPECT_NE(index->row(0).find("Test Eins 100 So 29.03. 01:30:"), std::string::npos) << index->row(0);
    for (int page : {0x101, 0x102, 0x103}) EXPECT_TRUE(decoder.page(page)) << std::hex << page;
    std::vector<std::pair<double, std::string>> subtitles;
    for (const auto &r : decoder.receptions)
        if (r.pgno == 0x888) subtitles.push_back({r.seconds - base / 90000.0, r.text});
    // Four receptions are expected; the first and the third are the ones whose time and text are
    // checked, at 1 and 5 seconds.
    ASSERT_EQ(subtitles.size(), 4u);
    EXPECT_NEAR(subtitles[0].first, 1.0, 0.05);
    EXPECT_NE(subtitles[0].second.find("Untertitel Nr. 1"), std::string::npos);
    EXPECT_NEAR(subtitles[2].first, 5.0, 0.05);
    EXPECT_NE(subtitles[2].second.find("Untertitel Nr. 2"), std::string::npos);
}

TEST(TsgenFixtures, DvbSubtitlesDecodeWithFfmpeg) {
    AVFormatContext *format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, TSGEN_FIXTURE_T2, nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
    std::map<int, AVCodecContext *> decoders;
    int video = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters *par = format->streams[i]->codecpar;
        // The video is not decoded here; its time stamps serve as the zero for the subtitle times.
        if (par->codec_id == AV_CODEC_ID_H264) video = static_cast<int>(i);
        if (par->codec_id != AV_CODEC_ID_DVB_SUBTITLE) continue;
        // One context per subtitle stream, because the decoder keeps pages, regions and colours
        // from packet to packet and two streams must not mix. The copied parameters bring the
        // stream's extradata along.
        AVCodecContext *ctx = avcodec_alloc_context3(avcodec_find_decoder(par->codec_id));
        avcodec_parameters_to_context(ctx, par);
        ASSERT_EQ(avcodec_open2(ctx, ctx->codec, nullptr), 0);
        decoders[static_cast<int>(i)] = ctx;
    }
    ASSERT_EQ(decoders.size(), 2u);
    ASSERT_GE(video, 0);
    int64_t videoStart = INT64_MAX;
    std::map<int, std::vector<std::pair<double, unsigned>>> shown;  // stream -> (seconds, rectangles)
    AVPacket *packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        // Packets without a time stamp are left out, since AV_NOPTS_VALUE is the smallest int64
        // and would win the minimum.
        if (packet->stream_index == video && packet->pts != AV_NOPTS_VALUE) videoStart = std::min(videoStart, packet->pts);
        auto found = decoders.find(packet->stream_index);
        if (found != decoders.end()) {
            AVSubtitle sub;
            int got = 0;
            ASSERT_GE(avcodec_decode_subtitle2(found->second, &sub, &got, packet), 0);
            // Each subtitle packet has to give a finished display set; a packet that yields
            // nothing fails here, so the counts below match the packets.
            ASSERT_TRUE(got);
            // The raw time stamp is stored because the smallest video PTS is known for certain
            // just after the loop. A set without rectangles clears the screen and is kept too.
            shown[packet->stream_index].push_back({static_cast<double>(packet->pts), sub.num_rects});
            for (unsigned r = 0; r < sub.num_rects; ++r) {
                const AVSubtitleRect *rect = sub.rects[r];
                EXPECT_GT(rect->w, 200);
                // Together with the next check this keeps the rectangle inside a picture of 352 by
                // 288.
                EXPECT_LE(rect->x + rect->w, 352);
                EXPECT_LE(rect->y + rect->h, 288);
                // data[0] holds one palette index per pixel, so 3 is compared as a colour number,
                // not as brightness. Rows are linesize[0] bytes apart, which may be more than the
                // width.
                int ink = 0;
                for (int y = 0; y < rect->h; ++y)
                    for (int x = 0; x < rect->w; ++x) ink += rect->data[0][y * rect->linesize[0] + x] == 3 ? 1 : 0;
                EXPECT_GT(ink, 100);  // white text pixels
            }
            // Releases the rectangles, so it has to come after the last use of `rect`.
            avsubtitle_free(&sub);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    for (auto &[index, ctx] : decoders) {
        // operator[] makes an empty list for a stream that had no packets, and the size check then
        // fails.
        const auto &sets = shown[index];
        ASSERT_EQ(sets.size(), 4u);
        // Pairs of seconds and rectangles: a text appears at 1 s, is cleared at 4 s, and the next
        // one lasts from 5 s to 8 s.
        const double expected[4][2] = {{1.0, 1}, {4.0, 0}, {5.0, 1}, {8.0, 0}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR((sets[i].first - static_cast<double>(videoStart)) / 90000.0, expected[i][0], 0.01);
            EXPECT_EQ(sets[i].second, expected[i][1]);
        }
        avcodec_free_context(&ctx);
    }
    avformat_close_input(&format);
}

TEST(TsgenFixtures, AudioAndVideoDecodeWithoutComplaint) {
    for (const Fixture &f : kFixtures) {
        // All video and audio streams are decoded and the result is thrown away. ffmpeg can go on
        // after a damaged frame and still exit with 0, so the text must be empty as well.
        const auto [text, rc] = run(std::string("ffmpeg -nostdin -v error -i '") + f.path + "' -map 0:v -map 0:a -f null -");
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(text, "") << f.path;
    }
}

TEST(TsgenFixtures, ContinuityAndPcrStayWhole) {
    const NetworkSpec net = network();
    for (const Fixture &f : kFixtures) {
        const uint32_t muxrate = net.findMux(f.mux)->muxrate;
        const std::vector<uint8_t> ts = test::readBinary(f.path);
        // Checked first because the loop below steps through whole packets of 188 bytes.
        ASSERT_EQ(ts.size() % 188, 0u);
        std::map<uint16_t, uint8_t> continuity;
        std::optional<std::pair<size_t, uint64_t>> firstPcr;
        size_t pcrs = 0;
        for (size_t i = 0; i < ts.size() / 188; ++i) {
            const test::TsHeader h = test::parseHeader(&ts[i * 188]);
            // The counter advances with packets that carry a payload, so those with just an
            // adaptation field are left out, as are null packets, whose counter has no meaning.
            if (h.pid != 0x1FFF && h.hasPayload) {
                auto last = continuity.find(h.pid);
                if (last != continuity.end()) {
                    // The counter has four bits: after 15 comes (15 + 1) & 0x0F = 0.
                    EXPECT_EQ(h.continuity, (last->second + 1) & 0x0F) << "PID " << h.pid << " packet " << i;
                }
                continuity[h.pid] = h.continuity;
            }
            if (!h.pcr) continue;
            ++pcrs;
            // One anchor for the whole file rather than one per PID, so the PCRs of all programmes
            // must run on the same clock.
            if (!firstPcr) firstPcr = std::make_pair(i, *h.pcr);
            // Constant rate: the PCR is the packet's position at the muxrate.
            const double expected = static_cast<double>(firstPcr->second) + static_cast<double>(i - firstPcr->first) * 188 * 8 * 27e6 / muxrate;
            // The tolerance is 54 ticks of the 27 MHz clock, 2 microseconds. At 10 Mbit/s, for
            // example, a packet of 1504 bits lasts about 4061 ticks, so a PCR that is one packet
            // out of place fails.
            EXPECT_NEAR(static_cast<double>(*h.pcr), expected, 27.0 * 2) << "packet " << i;
        }
        EXPECT_GT(pcrs, 200u);
        // The size in bits over the rate is the playing time, which may lie between 8.5 and 11.5
        // seconds.
        EXPECT_NEAR(static_cast<double>(ts.size()) * 8 / muxrate, 10.0, 1.5);
    }
}

// PIDs our SI, teletext and subtitles use, and ffmpeg's own tables and null packets.
bool generatedPid(uint16_t pid) {
    // A PID that is neither listed here nor at 0x1000 or above is taken as audio or video and must
    // not change. A new PID whose content depends on the start time therefore has to be added
    // here.
    static const std::set<uint16_t> pids{0x0000, 0x0010, 0x0011, 0x0012, 0x0014, 0x0110, 0x0114, 0x0120, 0x0130,
                                         0x0210, 0x0215, 0x0216, 0x0220, 0x0230, 0x1FFF};
    return pids.count(pid) || pid >= 0x1000;
}

TEST(TsgenFixtures, ReanchoringChangesOnlyTheSiAndRepeatsExactly) {
    test::TempDir dir;
    // Both runs share this command and differ in start time and output file; the paths are quoted
    // so that the shell keeps one with spaces whole.
    const std::string base = std::string(TSGEN_PROGRAM) + " '" + TSGEN_TEST_NETWORK + "' --cache '" + TSGEN_CACHE + "' --quiet --mux t2";
    const std::string same = dir.file("same.ts"), later = dir.file("later.ts");
    auto [text, rc] = run(base + " --start " + kStart + " -o '" + same + "'");
    ASSERT_EQ(rc, 0) << text;
    // Writes the second run's result into the same two variables, which is why they were bound by
    // value above.
    std::tie(text, rc) = run(base + " --start 2026-07-01T18:00:00Z -o '" + later + "'");
    ASSERT_EQ(rc, 0) << text;

    const std::vector<uint8_t> fixture = test::readBinary(TSGEN_FIXTURE_T2);
    EXPECT_TRUE(test::readBinary(same) == fixture) << "same start, different bytes";
    const std::vector<uint8_t> moved = test::readBinary(later);
    // Equal sizes are needed for the comparison by position, and they show that a new start time
    // adds or removes no packets.
    ASSERT_EQ(moved.size(), fixture.size());
    size_t audioVideo = 0, differing = 0;
    for (size_t i = 0; i < fixture.size(); i += 188) {
        const uint16_t pid = test::parseHeader(&fixture[i]).pid;
        if (generatedPid(pid)) {
            // Differences are counted, not demanded, because a generated packet need not depend on
            // the start time: null packets, for instance, may stay as they are.
            differing += std::equal(fixture.begin() + i, fixture.begin() + i + 188, moved.begin() + i) ? 0 : 1;
            continue;
        }
        ++audioVideo;
        ASSERT_TRUE(std::equal(fixture.begin() + i, fixture.begin() + i + 188, moved.begin() + i)) << "packet " << i / 188 << " PID " << pid;
    }
    // These two counts keep the test from passing idly: enough audio and video packets were
    // compared, and the new start time did change some generated ones.
    EXPECT_GT(audioVideo, 1000u);
    EXPECT_GT(differing, 0u);
    test::SiCollector si;
    si.pushAll(moved);
    ASSERT_FALSE(si.times.empty());
    // The first time table must carry the new start itself, so the changed bytes are also the
    // right ones for the clock.
    EXPECT_EQ(test::formatMjdTime(si.times[0].utc), "2026-07-01T18:00:00Z");
}

}  // namespace
}  // namespace zeb::tsgen
