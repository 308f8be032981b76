// The video kits fed as the engine feeds them (whole PES, single NAL units, 1000-byte pieces) on
// the demultiplexer kit's chunks, against ffmpeg's own decoding of the same files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <sched.h>

#include "kit_harness.h"
#include "mc_dec_avc.h"
#include "mc_dec_hevc.h"
#include "mc_dec_mp2v.h"
#include "zeb_test.h"

namespace {

using kittest::Bytes;

// The codec decides which kit is opened, which commands and record sizes carry the times, which
// status bits mark a finished picture and which picture record is asked for.
enum class Codec { Avc, Hevc, Mp2v };
// How decode() cuts a chunk: in one call, at its start codes, or every 1000 bytes without regard
// to the content.
enum class Feed { WholePes, NalUnits, Pieces };

struct Picture {
    std::string md5;
    // Stays -1 when the kit hands back no time for the picture.
    int64_t time = -1;
};

// What one decode() run collected, filled in by Feeder. The sequence is the last one reported and
// sequenceEvents counts the reports, so a repeated report shows up even if its values are the
// same.
struct Decoded {
    std::vector<Picture> pictures;
    mc_vdec_sequence sequence{};
    int sequenceEvents = 0;
};

// Closes a kit in two steps: done() first, then free(), after which the pointer must not be used.
// unique_ptr skips the deleter for a null pointer, so a kit that failed to open needs no check
// here.
struct KitCloser {
    void operator()(mc_stream_object_t *kit) const {
        kit->done(kit, 0);
        kit->free(kit);
    }
};
using Kit = std::unique_ptr<mc_stream_object_t, KitCloser>;

Kit openKit(Codec codec) {
    switch (codec) {
    case Codec::Avc: return Kit(open_h264in_Video_stream_ex(nullptr, nullptr, nullptr));
    case Codec::Hevc: return Kit(open_hevcin_Video_stream_ex(nullptr, nullptr, nullptr));
    case Codec::Mp2v: return Kit(open_MPEGin_Video_stream_ex(nullptr, nullptr, nullptr));
    }
    // Reached just for a value outside the enum; the empty Kit then fails the caller's
    // ASSERT_TRUE.
    return nullptr;
}

// Takes every event the kit reports while feeding bytes.
class Feeder {
public:
    // The kit and the result are borrowed, so both have to outlive the Feeder.
    Feeder(mc_stream_object_t *kit, Codec codec, Decoded &out) : kit_(kit), codec_(codec), out_(out) {}

    // Gives the kit the time of the bytes fed next, so it is called before them. The HEVC kit has
    // its own command and takes the 16-byte record of two values; the other kits are told 8 bytes,
    // which covers the time alone.
    void setTime(int64_t time) {
        int64_t record[2] = {time, 0};
        if (codec_ == Codec::Hevc) kit_->auxinfo(kit_, 0, MC_HEVC_SET_TIME, record, 16);
        else kit_->auxinfo(kit_, 0, MC_VDEC_SET_TIME, record, 8);
    }

    // Offers the bytes until the kit has taken them and has nothing left to report. The kit may
    // take part of them and stop at an event; the event is handled and the rest offered again.
    // After the last byte the loop goes on with size 0 until a status comes without an event, so
    // several pictures finished by the same bytes are all collected.
    void feed(const uint8_t *data, size_t size) {
        for (;;) {
            const u32 took = kit_->copybytes(kit_, const_cast<uint8_t *>(data), static_cast<u32>(size));
            const u32 status = static_cast<u32>(kit_->auxinfo(kit_, 0, MC_VDEC_GET_STATUS, nullptr, 0));
            // Taking nothing is allowed when an event has to be fetched first or when there was
            // nothing to take. Otherwise the loop would spin forever with the same bytes.
            ASSERT_TRUE(took > 0 || size == 0 || (status & MC_VDEC_EVENT)) << "took nothing without an event";
            // Checked before the subtraction below: size is unsigned and would wrap to a huge
            // count if the kit claimed more than it was given.
            ASSERT_LE(took, size);
            EXPECT_FALSE(status & MC_VDEC_REFUSED);
            if (status & MC_VDEC_EVENT) event(status);
            data += took;
            size -= took;
            if (size == 0 && !(status & MC_VDEC_EVENT)) return;
        }
    }

private:
    // Handles one event, either a new sequence or a finished picture. A sequence has to come
    // first, because the buffer for a picture is laid out from the size stored in out_.sequence.
    void event(u32 status) {
        if (status & MC_VDEC_SEQUENCE) {
            mc_vdec_sequence *sequence = nullptr;
            // The kit hands back a pointer to its record instead of filling one in, so the
            // contents are copied into the result here.
            ASSERT_EQ(kit_->auxinfo(kit_, 0, MC_VDEC_GET_SEQUENCE, &sequence, 48), 0);
            out_.sequence = *sequence;
            ++out_.sequenceEvents;
            return;
        }
        const u32 finished = codec_ == Codec::Avc ? MC_AVC_PICTURE_STATUS
                             : codec_ == Codec::Hevc ? MC_HEVC_PICTURE_STATUS : MC_MP2V_PICTURE_STATUS;
        // The mask may hold several bits and the whole of it must be set; testing for a nonzero
        // result would accept a part of it.
        ASSERT_EQ(status & finished, finished);
        Picture picture;
        // Receives a pointer to the time, not the time itself. It starts as null, so a kit that
        // sets nothing leaves picture.time at -1.
        int64_t *time[2] = {nullptr, nullptr};
        kit_->auxinfo(kit_, 0, codec_ == Codec::Hevc ? MC_HEVC_GET_TIME : MC_VDEC_GET_TIME, time,
                      codec_ == Codec::Hevc ? 16 : 8);
        if (time[0]) picture.time = *time[0];
        // Planes packed as ffmpeg's framemd5 packs them, odd sizes included.
        const u32 w = out_.sequence.width, h = out_.sequence.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
        // One full-size plane and two chroma planes rounded up, without padding. A 35x19 picture
        // takes 665 + 2 * 18 * 10 = 1025 bytes, and a 1x1 picture takes 3. Padding would change
        // the MD5.
        Bytes i420(w * h + 2 * cw * ch);
        mc_mp2v_picture record{};
        // The MPEG-2 record contains the common picture record. Filling it through p prepares
        // both: the MPEG-2 kit is passed the outer record, the other kits the inner one.
        mc_vdec_picture &p = record.picture;
        p.width = w;
        p.height = h;
        p.fourcc = MC_VDEC_FOURCC_I420;
        p.plane[0] = i420.data();
        p.plane[1] = i420.data() + w * h;
        p.plane[2] = i420.data() + w * h + cw * ch;
        p.stride[0] = w;
        p.stride[1] = p.stride[2] = cw;
        if (codec_ == Codec::Mp2v) {
            ASSERT_EQ(kit_->auxinfo(kit_, 0, MC_VDEC_GET_PICTURE, &record, sizeof record), 0);
        } else {
            // The H.264 and HEVC kits must refuse a size that is not their record's, here the size
            // of the MPEG-2 one. The refusal must not use up the picture, since the next call
            // still has to deliver it.
            ASSERT_NE(kit_->auxinfo(kit_, 0, MC_VDEC_GET_PICTURE, &p, sizeof record), 0) << "record of another size";
            ASSERT_EQ(kit_->auxinfo(kit_, 0, MC_VDEC_GET_PICTURE, &p, sizeof p), 0);
        }
        picture.md5 = kittest::md5(i420);
        out_.pictures.push_back(picture);
    }

    mc_stream_object_t *kit_;
    Codec codec_;
    Decoded &out_;
};

// Offsets of the start codes (00 00 01) in a chunk.
std::vector<size_t> startCodes(const Bytes &b) {
    std::vector<size_t> out;
    // Written as i + 3 <= size because size - 3 would wrap for a chunk shorter than three bytes.
    // With a four-byte start code (00 00 00 01) the offset is that of the second zero, so the
    // first one ends up at the tail of the piece before.
    for (size_t i = 0; i + 3 <= b.size(); ++i)
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) out.push_back(i);
    return out;
}

// Feeds the chunks to a kit the caller owns and returns what came out. The time is set once a
// chunk, ahead of its first byte, and not again for the later pieces. Nothing is flushed at the
// end, so the kit may still hold pictures; its state also carries over if the same kit is passed
// in again.
Decoded decode(const std::vector<kittest::Chunk> &chunks, Codec codec, Feed mode, mc_stream_object_t *kit) {
    Decoded out;
    Feeder feeder(kit, codec, out);
    for (const auto &chunk : chunks) {
        feeder.setTime(chunk.time);
        const Bytes &b = chunk.bytes;
        if (mode == Feed::WholePes) {
            feeder.feed(b.data(), b.size());
        } else if (mode == Feed::Pieces) {
            for (size_t i = 0; i < b.size(); i += 1000) feeder.feed(b.data() + i, std::min<size_t>(1000, b.size() - i));
        } else {
            auto starts = startCodes(b);
            // The end of the chunk closes the last unit. Bytes ahead of the first start code go
            // out as a piece of their own; if the chunk begins with a start code, that piece is
            // empty and is skipped below.
            starts.push_back(b.size());
            size_t from = 0;
            for (size_t s : starts) {
                if (s > from) feeder.feed(b.data() + from, s - from);
                from = s;
            }
        }
    }
    return out;
}

// The reference for one picture, put together from two commands: the MD5 from ffmpeg, the time
// from ffprobe. A pts of -1 means that ffprobe knew none.
struct FfmpegFrame {
    int64_t pts = 0;
    std::string md5;
};

// ffmpeg's and ffprobe's stream selector for a PID.
std::string selector(uint16_t pid) {
    char text[32];
    std::snprintf(text, sizeof text, "i:0x%x", pid);
    return text;
}

// Runs ffmpeg for the MD5 sums and ffprobe for the times, then pairs the two lists by position.
// Both list the frames in output order, which is also the order decode() collects them in.
std::vector<FfmpegFrame> ffmpegFrames(const std::string &path, uint16_t pid) {
    const std::string map = "0:" + selector(pid);
    // The kit runs a frame thread a usable processor, at most two; the first pictures of a stream
    // that starts mid-GOP depend on the count (three, five or seven processors gave other ones).
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    const std::string threads = std::to_string(std::clamp(CPU_COUNT(&set), 1, 2));
    // The output is packed yuv420p, the same layout as the buffer Feeder hashes. Passthrough keeps
    // ffmpeg from repeating or dropping frames to hold a constant rate, which would shift the
    // comparison by index.
    const std::string text = kittest::run("ffmpeg -v quiet -threads " + threads + " -copyts -i '" + path + "' -map " + map +
                                          " -pix_fmt yuv420p -fps_mode passthrough -f framemd5 - 2>/dev/null");
    std::vector<FfmpegFrame> out;
    for (const std::string &line : kittest::lines(text)) {
        // Lines with '#' are framemd5's header. In the others the sixth field is the hash, with
        // blanks in front that have to go before it is compared.
        if (line[0] == '#') continue;
        const auto fields = kittest::split(line, ',');
        if (fields.size() >= 6) out.push_back({0, fields[5].substr(fields[5].find_first_not_of(' '))});
    }
    // framemd5 counts time in its own units: the times in the stream's come from ffprobe.
    const std::string times = kittest::run("ffprobe -v quiet -select_streams " + selector(pid) +
                                           " -show_entries frame=pts -of csv=p=0 '" + path + "'");
    size_t i = 0;
    for (const std::string &line : kittest::lines(times)) {
        // Times beyond the last hashed frame have no partner and are dropped; frames without a
        // time line keep pts 0.
        if (i == out.size()) break;
        // ffprobe writes N/A for a missing time, which std::stoll could not parse.
        out[i++].pts = line[0] == 'N' ? -1 : std::stoll(line);
    }
    return out;
}

// ffprobe's size, aspect and rate of the stream.
std::map<std::string, std::string> streamInfo(const std::string &path, uint16_t pid) {
    const std::string text = kittest::run("ffprobe -v quiet -select_streams " + selector(pid) +
                                          " -show_entries stream=width,height,sample_aspect_ratio,display_aspect_ratio,"
                                          "r_frame_rate -of default=nw=1 '" + path + "'");
    std::map<std::string, std::string> out;
    for (const std::string &line : kittest::lines(text)) {
        const size_t eq = line.find('=');
        // Splits at the first '=', so "width=1920" is stored as "1920" under "width". Values stay
        // text and are compared as text.
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

struct VideoCase {
    const char *file;
    bool demo;
    uint16_t pid;
    Codec codec;
};

std::string pathOf(const VideoCase &c) {
    // An empty path from streamPath means the capture is absent, which the test turns into a skip.
    // The demo files have no such check.
    return c.demo ? std::string(MCKIT_DEMO_FOLDER) + "/" + c.file : zeb::test::streamPath(c.file);
}

class VideoKitCase : public ::testing::TestWithParam<VideoCase> {};

// Decodes one stream of a transport file in each of the three ways of feeding and holds pictures,
// times and sequence data against what ffmpeg and ffprobe say of the same PID. The references are
// made once, since they do not depend on the feeding.
TEST_P(VideoKitCase, PicturesEqualFfmpegsInEveryFeeding) {
    const std::string path = pathOf(GetParam());
    if (path.empty()) GTEST_SKIP() << "capture not present";
    const Bytes ts = kittest::readFile(path);
    const auto demux = kittest::demuxWhole(ts, MP2DMUX_KIND_VIDEO);
    const auto &chunks = demux->chunks[GetParam().pid];
    // Without this check, a stream of 24 or fewer expected pictures would meet the count below
    // with nothing decoded.
    ASSERT_FALSE(chunks.empty());
    const auto expected = ffmpegFrames(path, GetParam().pid);
    ASSERT_FALSE(expected.empty());
    auto stream = streamInfo(path, GetParam().pid);
    for (Feed mode : {Feed::WholePes, Feed::NalUnits, Feed::Pieces}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // A new kit for each feeding, so that no pictures or parameter sets are left over from the
        // one before.
        Kit kit = openKit(GetParam().codec);
        ASSERT_TRUE(kit);
        const Decoded decoded = decode(chunks, GetParam().codec, mode, kit.get());
        // Also guards the indexing of expected in the loop below.
        ASSERT_LE(decoded.pictures.size(), expected.size());
        // Frame threads and reordering keep the last few pictures until more data comes.
        EXPECT_GE(decoded.pictures.size() + 24, expected.size());
        for (size_t i = 0; i < decoded.pictures.size(); ++i) {
            // Stops at the first difference: one lost or extra picture shifts those after it, and
            // their failures would say nothing new.
            ASSERT_EQ(decoded.pictures[i].md5, expected[i].md5) << "picture " << i;
            if (expected[i].pts >= 0) {
                // ffprobe may count on past the 33 bits a PTS has in the stream, so the value is
                // cut back to 33 bits. Times 300 turns 90 kHz into 27 MHz: a pts of 2^33 + 100
                // becomes 100 and then 30000.
                EXPECT_EQ(decoded.pictures[i].time, (expected[i].pts & ((int64_t{1} << 33) - 1)) * 300) << "picture " << i;
            }
        }
        // Sequence headers recur throughout a broadcast; the kit must report the unchanged
        // sequence just once.
        EXPECT_EQ(decoded.sequenceEvents, 1);
        const mc_vdec_sequence &q = decoded.sequence;
        EXPECT_EQ(std::to_string(q.width), stream["width"]);
        EXPECT_EQ(std::to_string(q.height), stream["height"]);
        // Compared as text with ffprobe's reduced fraction, so the kit has to reduce its own:
        // 128:90 would not match 64:45. The frame rate is checked in the same way, as in "25/1".
        EXPECT_EQ(std::to_string(q.sar_width) + ":" + std::to_string(q.sar_height), stream["sample_aspect_ratio"]);
        EXPECT_EQ(std::to_string(q.frame_rate_numerator) + "/" + std::to_string(q.frame_rate_denominator),
                  stream["r_frame_rate"]);
        if (GetParam().codec == Codec::Mp2v) {
            // The MPEG-2 header codes the display aspect, not the sample aspect. at() throws for a
            // ratio missing from this table, so a new stream with another ratio fails here and is
            // not passed over.
            const std::map<std::string, u32> aspects = {{"1:1", 1}, {"4:3", 2}, {"16:9", 3}, {"221:100", 4}};
            EXPECT_EQ(q.aspect_ratio_information, aspects.at(stream["display_aspect_ratio"]));
            EXPECT_EQ(q.frame_rate_code, stream["r_frame_rate"] == "25/1" ? 3u : 0u);
        } else {
            // The two codes are fields of the MPEG-2 sequence header; the other kits leave them at
            // 0.
            EXPECT_EQ(q.aspect_ratio_information, 0u);
            EXPECT_EQ(q.frame_rate_code, 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, VideoKitCase,
                         ::testing::Values(VideoCase{"au-dvbt-mpeg2-latm-teletext.ts", false, 0x90a, Codec::Mp2v},
                                           VideoCase{"fr-dvbt-h264-eac3-dvbsub.ts", false, 0x78, Codec::Avc},
                                           VideoCase{"it-dvbt-mux-mpeg2-hevc-mp2-teletext.ts", false, 0x1f4, Codec::Hevc},
                                           VideoCase{"474000.ts", true, 0x111, Codec::Mp2v},
                                           VideoCase{"474000.ts", true, 0x121, Codec::Avc},
                                           VideoCase{"482000-plp0.ts", true, 0x211, Codec::Avc},
                                           VideoCase{"482000-plp0.ts", true, 0x221, Codec::Hevc},
                                           VideoCase{"482000-plp1.ts", true, 0x311, Codec::Hevc},
                                           VideoCase{"482000-plp1.ts", true, 0x321, Codec::Avc},
                                           VideoCase{"546000.ts", true, 0x411, Codec::Mp2v}),
                         [](const ::testing::TestParamInfo<VideoCase> &info) {
                             // selector() gives "i:0x111", from which the "i:" is cut. The PID
                             // keeps apart the cases that share a file, as test names must be
                             // unique: 474000.ts yields 474000_ts_0x111 and 474000_ts_0x121.
                             // GoogleTest allows just letters, digits and underscores in them.
                             std::string name = std::string(info.param.file) + "_" + selector(info.param.pid).substr(2);
                             for (char &c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// Pictures of sizes a broadcast seldom has, as elementary streams ffmpeg encodes: odd widths and
// heights, a single sample, 4:4:4 (converted to I420), interlaced coding, full range, and a size
// that changes mid-stream. Every picture is ffmpeg's own in 8-bit I420, fed whole or in pieces of 1000 bytes.
struct OddCase {
    const char *name;
    Codec codec;
    std::vector<std::string> encodes;  // ffmpeg arguments of each part, joined in this order
};

class VideoKitOddPictures : public ::testing::TestWithParam<OddCase> {};

// Encodes the parts of a case, joins them into one elementary stream and compares the kit's
// pictures with ffmpeg's decoding of the separate parts. The parts go to raw files without a
// container, so joining them is plain concatenation.
TEST_P(VideoKitOddPictures, AreFfmpegsInEveryFeeding) {
    const OddCase oc = GetParam();
    zeb::test::TempDir dir;
    // ffmpeg scales pictures of a later size to the first: each part is its own reference.
    Bytes es;
    std::vector<std::string> want;
    for (size_t i = 0; i < oc.encodes.size(); ++i) {
        const std::string part = dir.file("part" + std::to_string(i) + ".es");
        int status = -1;
        kittest::run("ffmpeg -v error -nostdin -y -f lavfi " + oc.encodes[i] + " -an -f " +
                         (oc.codec == Codec::Avc ? "h264 " : oc.codec == Codec::Hevc ? "hevc " : "mpeg2video ") + part,
                     &status);
        // An encoder that ffmpeg lacks, or a bad argument, shows up here with its arguments and
        // not later as a missing picture.
        ASSERT_EQ(0, status) << oc.encodes[i];
        const Bytes bytes = kittest::readFile(part);
        es.insert(es.end(), bytes.begin(), bytes.end());
        for (const std::string &line : kittest::lines(kittest::run("ffmpeg -v quiet -nostdin -threads 1 -i '" + part +
                                                                    "' -pix_fmt yuv420p -f framemd5 - 2>/dev/null"))) {
            const auto fields = kittest::split(line, ',');
            if (line[0] != '#' && fields.size() >= 6) want.push_back(fields[5].substr(fields[5].find_first_not_of(' ')));
        }
    }
    ASSERT_FALSE(want.empty());
    // The last pictures stay in the decoder until the next stream starts: a second copy pushes them out.
    const std::vector<kittest::Chunk> chunks = {{0, es, -1}, {0, es, -1}};
    // Pieces of 1000 bytes also run across the joint between two parts, so the change of size can
    // come in the middle of a piece.
    for (Feed mode : {Feed::WholePes, Feed::Pieces}) {
        SCOPED_TRACE(mode == Feed::WholePes ? "whole" : "pieces");
        Kit kit = openKit(oc.codec);
        ASSERT_TRUE(kit);
        const Decoded got = decode(chunks, oc.codec, mode, kit.get());
        // The stream is fed twice, so more pictures than wanted is normal. The first want.size()
        // are compared and the rest come from the second copy.
        ASSERT_GE(got.pictures.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(want[i], got.pictures[i].md5) << "picture " << i;
    }
}

// A part lasts 0.4 seconds at 25 frames a second, so it has 10 pictures, and a size change case
// has 20 to compare.
INSTANTIATE_TEST_SUITE_P(
    Sizes, VideoKitOddPictures,
    ::testing::Values(
        OddCase{"mpeg2_35x19", Codec::Mp2v, {"-i testsrc=s=35x19:r=25:d=0.4 -c:v mpeg2video"}},
        OddCase{"mpeg2_1x1", Codec::Mp2v, {"-i testsrc=s=1x1:r=25:d=0.4 -c:v mpeg2video"}},
        OddCase{"mpeg2_interlaced", Codec::Mp2v,
                {"-i testsrc=s=64x48:r=25:d=0.4 -c:v mpeg2video -flags +ildct+ilme -top 1"}},
        OddCase{"mpeg2_size_change", Codec::Mp2v,
                {"-i testsrc=s=64x48:r=25:d=0.4 -c:v mpeg2video", "-i testsrc=s=35x19:r=25:d=0.4 -c:v mpeg2video"}},
        OddCase{"h264_444_35x19", Codec::Avc, {"-i testsrc=s=35x19:r=25:d=0.4 -c:v libx264 -pix_fmt yuv444p"}},
        OddCase{"h264_444_1x1", Codec::Avc, {"-i testsrc=s=1x1:r=25:d=0.4 -c:v libx264 -pix_fmt yuv444p"}},
        OddCase{"h264_mbaff", Codec::Avc,
                {"-i testsrc=s=64x48:r=25:d=0.4 -c:v libx264 -pix_fmt yuv420p -x264opts interlaced=1"}},
        OddCase{"h264_size_change", Codec::Avc,
                {"-i testsrc=s=64x48:r=25:d=0.4 -c:v libx264 -pix_fmt yuv420p",
                 "-i testsrc=s=34x18:r=25:d=0.4 -c:v libx264 -pix_fmt yuv420p10le"}},
        // Full range (video_full_range_flag 1) comes out in the video range the picture is shown in.
        OddCase{"h264_full_range", Codec::Avc, {"-i testsrc=s=64x48:r=25:d=0.4 -c:v libx264 -pix_fmt yuvj420p"}},
        OddCase{"hevc_full_range", Codec::Hevc,
                {"-i testsrc=s=64x48:r=25:d=0.4 -c:v libx265 -pix_fmt yuvj420p -x265-params log-level=none"}},
        OddCase{"hevc_main10_full_range", Codec::Hevc,
                {"-i testsrc=s=64x48:r=25:d=0.4 -c:v libx265 -pix_fmt yuv420p10le -x265-params log-level=none:range=full"}},
        OddCase{"hevc_main10_size_change", Codec::Hevc,
                {"-i testsrc=s=64x48:r=25:d=0.4 -c:v libx265 -pix_fmt yuv420p10le -x265-params log-level=none",
                 "-i testsrc=s=66x34:r=25:d=0.4 -c:v libx265 -pix_fmt yuv420p -x265-params log-level=none"}}),
    [](const ::testing::TestParamInfo<OddCase> &info) { return std::string(info.param.name); });

// Broken SPS and PPS give no picture and no crash; a good stream fed next decodes.
TEST(VideoKit, SurvivesACorruptStreamAndDecodesTheNextOne) {
    ZEB_REQUIRE_STREAM(corrupt, "hr-hevc-corrupt.ts");
    ZEB_REQUIRE_STREAM(good, "it-dvbt-mux-mpeg2-hevc-mp2-teletext.ts");
    // One kit takes both streams without being closed between them, which is the point: what the
    // corrupt stream left behind must not keep the good one from decoding.
    Kit kit = openKit(Codec::Hevc);
    ASSERT_TRUE(kit);
    const auto bad = kittest::demuxWhole(kittest::readFile(corrupt), MP2DMUX_KIND_VIDEO);
    const Decoded none = decode(bad->chunks[0x7dc], Codec::Hevc, Feed::Pieces, kit.get());
    EXPECT_TRUE(none.pictures.empty());
    const auto fine = kittest::demuxWhole(kittest::readFile(good), MP2DMUX_KIND_VIDEO);
    const Decoded some = decode(fine->chunks[0x1f4], Codec::Hevc, Feed::WholePes, kit.get());
    EXPECT_FALSE(some.pictures.empty());
}

// The kernel keeps one directory a thread under /proc/self/task, the main thread included. The
// count is a snapshot, so callers compare it with an earlier one.
size_t threadsOfThisProcess() {
    size_t count = 0;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) count += task.is_directory();
    return count;
}

// The H.264 and HEVC decoders' frame threads, started when a kit opens: one a processor the process
// may run on, at most two (each further one would hold another 1080p picture and decoder context);
// none of their own on a single processor. libavcodec's MPEG-2 decoder has no frame threads.
TEST(VideoKit, StartsAFrameThreadAProcessorUpToTwo) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int available = CPU_COUNT(&allowed);
    // A closed kit's threads have been joined, but may still be listed for a moment.
    const size_t alone = threadsOfThisProcess();
    // How many processors the process is held to while a kit opens, and how many threads more than
    // before that must give.
    struct Row {
        int processors;
        size_t newThreads;
    };
    // The last row uses whatever the machine offers: with 8 processors it still expects 2 threads,
    // which tests the upper limit. On a single processor it repeats the first row.
    for (const Row row : {Row{1, 0}, Row{2, 2}, Row{available, available > 1 ? 2u : 0u}}) {
        if (row.processors > available) continue;
        SCOPED_TRACE(row.processors);
        cpu_set_t some;
        CPU_ZERO(&some);
        // Takes the first processors out of those already allowed, not simply 0 and 1, which a
        // container may have withheld.
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < row.processors; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed)) continue;
            CPU_SET(cpu, &some);
            ++taken;
        }
        // Set before the kit is opened, because the number of threads is fixed at that moment.
        // Threads started from here inherit the mask.
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        for (Codec codec : {Codec::Avc, Codec::Hevc}) {
            // The kit of the previous round may still have threads listed; counting them would
            // spoil the difference taken below.
            ASSERT_TRUE(zeb::test::eventually([&] { return threadsOfThisProcess() == alone; }, 10000));
            Kit kit = openKit(codec);
            ASSERT_TRUE(kit);
            EXPECT_EQ(threadsOfThisProcess() - alone, row.newThreads) << static_cast<int>(codec);
        }
        // Gives back the full mask, so that the next row and the tests that follow are not held to
        // this row's processors.
        ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    }
}

TEST(VideoKit, AcceptsEverySetupOptionAndRefusesMissingData) {
    for (Codec codec : {Codec::Avc, Codec::Hevc, Codec::Mp2v}) {
        Kit kit = openKit(codec);
        ASSERT_TRUE(kit);
        // The options come without data (null, size 0) and must still return 0.
        for (u32 option : {MC_VDEC_SETUP_DEFAULTS, MC_VDEC_SETUP_MODE, MC_VDEC_SETUP_PARSER, MC_VDEC_SETUP_FIELDS,
                           MC_VDEC_SETUP_DISPLAY, MC_VDEC_INIT_FRAME_PARSER, MC_VDEC_START_DECODING})
            EXPECT_EQ(kit->auxinfo(kit.get(), 0xF10, option, nullptr, 0), 0) << std::hex << option;
        mc_vdec_sequence *sequence = nullptr;
        // Before any data there is no sequence: the call has to fail and leave the pointer as it
        // was.
        EXPECT_NE(kit->auxinfo(kit.get(), 0, MC_VDEC_GET_SEQUENCE, &sequence, 48), 0);
        EXPECT_EQ(sequence, nullptr);
        // A null buffer with a length takes nothing and leaves exactly the event and refused bits
        // in the status. Feeder::feed expects never to see the refused bit with real data.
        EXPECT_EQ(kit->copybytes(kit.get(), nullptr, 10), 0u);
        EXPECT_EQ(static_cast<u32>(kit->auxinfo(kit.get(), 0, MC_VDEC_GET_STATUS, nullptr, 0)),
                  MC_VDEC_EVENT | MC_VDEC_REFUSED);
        mc_vdec_picture picture{};
        EXPECT_NE(kit->auxinfo(kit.get(), 0, MC_VDEC_GET_PICTURE, &picture, sizeof picture), 0) << "no picture yet";
    }
}

}  // namespace
