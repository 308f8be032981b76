// Conversion of real encoder output: ffmpeg's own LATM-in-TS and ADTS muxes of one encode, and the
// HE-AAC of a broadcast capture, decoded by libavcodec.

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

#include "byte_reader.h"
#include "latm2adts.h"
#include "loas_builder.h"
#include "ts_packet.h"
#include "zeb_test.h"

namespace {

using Bytes = std::vector<u8>;

// The payload of a PSI section starting in a packet's payload (pointer_field first), up to the CRC.
zeb::ByteReader sectionBody(zeb::ByteReader payload) {
    // pointer_field tells how many bytes of an earlier section come before this one.
    payload.skip(payload.u8());
    payload.skip(1);  // table_id
    const size_t length = payload.u16() & 0x0FFF;
    zeb::ByteReader section = payload.sub(length);
    section.skip(5);  // id, version, section numbers
    // The section length counts the 5 bytes just skipped and the 4-byte CRC, hence 9: a PAT
    // section of length 13 leaves 4 bytes, one programme entry. A shorter length gives an empty
    // body instead of wrapping around.
    return section.sub(length >= 9 ? length - 9 : 0);
}

// The elementary-stream bytes of the first stream of type 0x11 (LATM/LOAS) of the first programme,
// PES headers removed: a minimal reader for these tests, with no continuity or CRC checks.
Bytes loasStreamOf(const std::string &tsPath) {
    const std::string ts = zeb::test::readFile(tsPath);
    // -1 means not found yet and matches no PID. The tables are therefore learnt in stream order,
    // PAT, PMT, then audio, and audio packets ahead of the first PMT are dropped.
    int pmtPid = -1, audioPid = -1;
    Bytes out;
    bool inPes = false;
    for (size_t at = 0; at + 188 <= ts.size(); at += 188) {
        const auto *bytes = reinterpret_cast<const u8 *>(ts.data() + at);
        const zeb::ts::TsPacketView packet(bytes);
        // The offset check also protects the unsigned subtraction below, which would wrap for an
        // adaptation field longer than the packet.
        if (!packet.synced() || !packet.hasPayload() || packet.payloadOffset() > 188) continue;
        const int pid = packet.pid();
        const bool unitStart = packet.payloadUnitStart();
        zeb::ByteReader payload(bytes + packet.payloadOffset(), 188 - packet.payloadOffset());
        if (pid == 0 && unitStart && pmtPid < 0) {
            zeb::ByteReader pat = sectionBody(payload);
            while (pat.remaining() >= 4 && pmtPid < 0) {
                const u16 program = pat.u16();
                const u16 mapPid = pat.u16() & 0x1FFF;
                // Programme number 0 names the network information PID, not a PMT.
                if (program != 0) pmtPid = mapPid;
            }
        } else if (pid == pmtPid && unitStart && audioPid < 0) {
            zeb::ByteReader pmt = sectionBody(payload);
            // PCR_PID comes first, then a 12-bit length of programme descriptors to pass over.
            // Each stream entry below has a descriptor loop of the same form.
            pmt.skip(2);
            pmt.skip(pmt.u16() & 0x0FFF);
            while (pmt.remaining() >= 5 && audioPid < 0) {
                const u8 type = pmt.u8();
                const u16 esPid = pmt.u16() & 0x1FFF;
                pmt.skip(pmt.u16() & 0x0FFF);
                if (type == 0x11) audioPid = esPid;
            }
        } else if (pid == audioPid) {
            if (unitStart) {
                if (payload.u24() != 1) continue;
                payload.skip(5);  // stream_id, PES_packet_length, flags
                payload.skip(payload.u8());
                // A PES header that does not fit its first packet leaves inPes false, and the
                // bytes of that PES are dropped until the next unit start.
                inPes = payload.ok();
            }
            // Packets without a unit start carry no PES header, so their whole payload is stream
            // data.
            if (inPes && payload.ok()) out.insert(out.end(), payload.current(), payload.current() + payload.remaining());
        }
    }
    return out;
}

// Converts a whole LOAS stream call by call, going on from where each call stopped.
std::vector<Bytes> convertStream(const Bytes &loas) {
    std::vector<Bytes> frames;
    Bytes out(kLatm2AdtsOutputBytes);
    for (size_t at = 0; at < loas.size();) {
        i32 outputLength = 0, consumed = 0;
        // The return value is not needed here, as outputLength is 0 when nothing was converted.
        // Frames without a configuration of their own rely on the one Latm2Adts remembers from
        // earlier calls.
        Latm2Adts(loas.data() + at, static_cast<i32>(loas.size() - at), out.data(), &outputLength, &consumed);
        for (i32 f = 0; f + 7 <= outputLength;) {
            const i32 length = loas::adtsLength(&out[f]);
            // A length below the header size would keep f from advancing properly, so the split
            // stops here.
            if (length < 7 || f + length > outputLength) {
                ADD_FAILURE() << "broken ADTS output";
                return frames;
            }
            frames.emplace_back(out.begin() + f, out.begin() + f + length);
            f += length;
        }
        // Nothing consumed means that only a partial frame is left; calling again with the same
        // bytes would loop forever.
        if (consumed == 0) break;
        at += static_cast<size_t>(consumed);
    }
    return frames;
}

std::vector<Bytes> adtsFramesOf(const std::string &path) {
    const std::string file = zeb::test::readFile(path);
    std::vector<Bytes> frames;
    zeb::ByteReader r(file.data(), file.size());
    while (r.remaining() >= 7) {
        if (r.peek(0) != 0xFF) {
            ADD_FAILURE() << "ADTS file out of sync";
            break;
        }
        const size_t length = static_cast<size_t>(loas::adtsLength(r.current()));
        const u8 *frame = r.bytes(length);
        // A last frame cut off by the end of the file is left out.
        if (!frame) break;
        frames.emplace_back(frame, frame + length);
    }
    return frames;
}

TEST(Latm2AdtsStream, FfmpegLatmInTsConvertsToTheFramesOfItsAdtsMux) {
    const Bytes loas = loasStreamOf(AAC_TEST_DATA_DIR "/tone-latm.ts");
    ASSERT_GT(loas.size(), 1000u);
    ASSERT_EQ(loas[0], 0x56) << "the stream begins with a LOAS frame";
    const std::vector<Bytes> converted = convertStream(loas);
    const std::vector<Bytes> reference = adtsFramesOf(AAC_TEST_DATA_DIR "/tone.aac");
    ASSERT_GT(reference.size(), 100u);
    ASSERT_EQ(converted.size(), reference.size());
    size_t longPayloads = 0;
    // The fixed header bytes and the payload are compared before the whole frame, so a failure
    // tells which part differs. The mask 0xFC leaves out the two top bits of the frame length,
    // which vary with the payload.
    for (size_t i = 0; i < reference.size(); ++i) {
        // LC, 48 kHz, stereo, no CRC: FF F1 4C 80 up to the top bits of the length.
        ASSERT_EQ(Bytes(converted[i].begin(), converted[i].begin() + 3), (Bytes{0xFF, 0xF1, 0x4C})) << "frame " << i;
        ASSERT_EQ(converted[i][3] & 0xFC, 0x80) << "frame " << i;
        EXPECT_EQ(Bytes(converted[i].begin() + 7, converted[i].end()), Bytes(reference[i].begin() + 7, reference[i].end()))
            << "payload of frame " << i;
        EXPECT_EQ(converted[i], reference[i]) << "whole frame " << i;
        // A payload of 300 bytes, for instance, is written as 255 and 45; the reader must go on
        // adding until a byte below 255.
        if (reference[i].size() > 7 + 255) ++longPayloads;
    }
    EXPECT_GT(longPayloads, 10u) << "lengths above 255 take several PayloadLengthInfo bytes";
}

// Decodes ADTS frames with libavcodec and counts every error it reports.
struct DecodeResult {
    int frames = 0;
    int errors = 0;
    int sampleRate = 0;
    int channels = 0;
};

// Global because libavutil's log callback receives no user pointer.
int g_decoderErrors = 0;

void countErrors(void *, int level, const char *, va_list) {
    // Lower levels are more severe, so this also counts fatal and panic messages.
    if (level <= AV_LOG_ERROR) ++g_decoderErrors;
}

DecodeResult decodeAdts(const std::vector<Bytes> &frames) {
    DecodeResult result;
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    // The libav free functions take the address of the pointer, so each deleter wraps one around
    // its own copy.
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext *)> context(
        avcodec_alloc_context3(codec), [](AVCodecContext *c) { avcodec_free_context(&c); });
    std::unique_ptr<AVPacket, void (*)(AVPacket *)> packet(av_packet_alloc(), [](AVPacket *p) { av_packet_free(&p); });
    std::unique_ptr<AVFrame, void (*)(AVFrame *)> decoded(av_frame_alloc(), [](AVFrame *f) { av_frame_free(&f); });
    if (!codec || !context || !packet || !decoded || avcodec_open2(context.get(), codec, nullptr) < 0) {
        ADD_FAILURE() << "no AAC decoder";
        return result;
    }
    // Reset after the decoder is open, so that only messages logged while decoding count.
    g_decoderErrors = 0;
    av_log_set_callback(countErrors);
    for (const Bytes &frame : frames) {
        // av_new_packet adds the zeroed padding that decoders may read beyond the data, which a
        // plain vector does not have.
        if (av_new_packet(packet.get(), static_cast<int>(frame.size())) < 0) break;
        std::copy(frame.begin(), frame.end(), packet->data);
        // A refused packet may be logged as well and then counts twice; only a total of zero is
        // exact.
        if (avcodec_send_packet(context.get(), packet.get()) < 0) ++result.errors;
        av_packet_unref(packet.get());
        // Taking out every ready frame lets the decoder accept the next packet. No flush packet
        // follows the last one, so frames the decoder still holds are not counted.
        while (avcodec_receive_frame(context.get(), decoded.get()) == 0) {
            ++result.frames;
            result.sampleRate = decoded->sample_rate;
            result.channels = decoded->ch_layout.nb_channels;
        }
    }
    // The callback is process-wide; left in place, it would swallow the log output of later tests.
    av_log_set_callback(av_log_default_callback);
    result.errors += g_decoderErrors;
    return result;
}

TEST(Latm2AdtsStream, BroadcastHeAacConvertsToAdtsThatDecodesWithoutError) {
    ZEB_REQUIRE_STREAM(capture, "au-dvbt-mpeg2-latm-teletext.ts");
    const Bytes loas = loasStreamOf(capture);
    ASSERT_GT(loas.size(), 1000u);
    const std::vector<Bytes> frames = convertStream(loas);
    ASSERT_GT(frames.size(), 20u);
    for (const Bytes &frame : frames) {
        // The two-bit profile is the audio object type minus one, so LC, type 2, appears as 1.
        ASSERT_EQ(frame[2] >> 6, 1) << "the AAC-LC profile";
        ASSERT_EQ((frame[2] >> 2) & 0x0F, 6) << "the 24 kHz core rate; the decoder finds the SBR itself";
    }
    const DecodeResult decoded = decodeAdts(frames);
    EXPECT_EQ(decoded.errors, 0);
    EXPECT_GE(decoded.frames, static_cast<int>(frames.size()) - 2);
    EXPECT_EQ(decoded.sampleRate, 48000) << "SBR doubles the core rate";
    EXPECT_EQ(decoded.channels, 2);
}

}  // namespace
