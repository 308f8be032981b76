// The AC-3/E-AC-3 decoder kit: the bytes fed through copybytes are cut at frame headers, each
// independent frame decoded together with the dependent substreams that follow it, and the PCM
// handed out as 16-bit interleaved stereo, never more than the output buffer holds.

#include "mc_dec_ddp.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "audio_frame_header.h"
#include "stereo_decoder.h"

namespace {

using zeb::av::FrameHeader;
using zeb::av::FrameKind;

// Larger than any AC-3 (3840 bytes) or E-AC-3 frame (4096) with its dependent substreams.
constexpr size_t kMaxPendingInput = 64 * 1024;
// PCM produced beyond the output buffer waits for the next call; a caller that never takes it
// loses the oldest beyond this (a second of 48 kHz stereo).
constexpr size_t kMaxPendingSamples = 2 * 48000;

struct DdpStream {
    mc_stream_object_t object{};  // first: the kit's callers hold its address
    zeb::av::StereoDecoder decoder;
    FrameKind decoderKind = FrameKind::None;
    std::vector<uint8_t> input;
    std::vector<int16_t> pcm;
    mc_ddp_output_t *output = nullptr;  // the caller's pair, written back after each copybytes
    mc_ddp_parse_settings_t settings{};
    mc_ddp_pcm_format_t format{};
    u32 status = 0;

    void reset() {
        input.clear();
        pcm.clear();
        status = 0;
    }

    void decodeFrame(const uint8_t *data, size_t size, const FrameHeader &header) {
        if (header.kind != decoderKind) {
            decoderKind = header.kind;
            if (!decoder.open(header.kind == FrameKind::Ac3 ? AV_CODEC_ID_AC3 : AV_CODEC_ID_EAC3)) {
                decoderKind = FrameKind::None;
                return;
            }
        }
        const size_t before = pcm.size();
        decoder.decode(data, size, pcm);
        if (pcm.size() > before) {
            format.frames_per_block = static_cast<u32>((pcm.size() - before) / 2);
            format.sample_rate = static_cast<u32>(decoder.sampleRate());
            format.bytes_per_sample = 2;
            format.channel_number = 2;
            format.source_channels = header.channels;
            format.bit_rate = header.sampleRate ? static_cast<u32>(uint64_t{size} * 8 * header.sampleRate / header.samples / 1000) : 0;
        }
    }

    // Decodes every whole frame of the input; a partial frame at the end waits for more bytes.
    void decodeInput() {
        size_t at = 0;
        while (input.size() - at >= zeb::av::kFrameHeaderBytes) {
            FrameHeader header;
            if (!zeb::av::parseFrameHeader(&input[at], input.size() - at, header) ||
                (header.kind != FrameKind::Ac3 && header.kind != FrameKind::Eac3) || header.dependent) {
                ++at;  // resync: a dependent substream without its independent frame is dropped too
                continue;
            }
            if (input.size() - at < header.length) break;
            size_t end = at + header.length;
            FrameHeader next;
            while (header.kind == FrameKind::Eac3 && zeb::av::parseFrameHeader(&input[end], input.size() - end, next) &&
                   next.kind == FrameKind::Eac3 && next.dependent && input.size() - end >= next.length)
                end += next.length;
            decodeFrame(&input[at], end - at, header);
            at = end;
        }
        input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(at));
        if (input.size() > kMaxPendingInput)
            input.erase(input.begin(), input.end() - static_cast<std::ptrdiff_t>(kMaxPendingInput));
        if (pcm.size() > kMaxPendingSamples)
            pcm.erase(pcm.begin(), pcm.end() - static_cast<std::ptrdiff_t>(kMaxPendingSamples));
    }

    // Hands out as much PCM as the output buffer takes, whole stereo samples only.
    void deliver() {
        u32 written = 0;
        if (output && output->data) {
            const size_t room = (output->size / 4) * 2;
            const size_t samples = std::min(room, pcm.size());
            if (samples > 0) std::memcpy(output->data, pcm.data(), samples * sizeof(int16_t));
            pcm.erase(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(samples));
            written = static_cast<u32>(samples * sizeof(int16_t));
            output->size = written;
            // The pair is given anew before each chunk.
            output = nullptr;
        }
        status = written ? MC_DDP_STATUS_PCM_READY : 0;
    }
};

DdpStream *streamOf(mc_stream_object_t *object) { return static_cast<DdpStream *>(object->owner); }

u32 ddpUsableBytes(mc_stream_object_t *object) {
    return static_cast<u32>(kMaxPendingInput - std::min(kMaxPendingInput, streamOf(object)->input.size()));
}

u32 ddpCopybytes(mc_stream_object_t *object, u8 *data, u32 bytes) {
    DdpStream *s = streamOf(object);
    if (!data) bytes = 0;
    s->input.insert(s->input.end(), data, data + bytes);
    s->decodeInput();
    s->deliver();
    return bytes;
}

i32 ddpAuxinfo(mc_stream_object_t *object, u32, u32 option, void *info, u32 size) {
    DdpStream *s = streamOf(object);
    switch (option) {
        case MC_DDP_SET_OUTPUT:
            if (!info || size != sizeof(mc_ddp_output_t)) return -1;
            s->output = static_cast<mc_ddp_output_t *>(info);
            return 0;
        case MC_DDP_GET_STATUS:
            return static_cast<i32>(s->status);
        case MC_DDP_GET_PCM_FORMAT:
            if (!info || size != sizeof(void *)) return -1;
            *static_cast<mc_ddp_pcm_format_t **>(info) = &s->format;
            return 0;
        case MC_DDP_GET_PARSE_SETTINGS:
            if (!info || size != sizeof(mc_ddp_parse_settings_t)) return -1;
            std::memcpy(info, &s->settings, sizeof s->settings);
            return 0;
        case MC_DDP_PUT_PARSE_SETTINGS:
            if (!info || size != sizeof(mc_ddp_parse_settings_t)) return -1;
            std::memcpy(&s->settings, info, sizeof s->settings);
            return 0;
        case MC_DDP_APPLY_SETTINGS:
            return 0;
        case MC_DDP_INIT_FRAME_PARSER:
            s->reset();
            return 0;
        default:
            return -1;
    }
}

void ddpDone(mc_stream_object_t *object, i32) { streamOf(object)->reset(); }

void ddpFree(mc_stream_object_t *object) { std::unique_ptr<DdpStream>(streamOf(object)); }

}  // namespace

extern "C" mc_stream_object_t *open_DDPin_Audio_stream(void) {
    auto stream = std::make_unique<DdpStream>();
    mc_stream_object_t &o = stream->object;
    o.usable_bytes = ddpUsableBytes;
    o.copybytes = ddpCopybytes;
    o.auxinfo = ddpAuxinfo;
    o.done = ddpDone;
    o.free = ddpFree;
    o.owner = stream.get();
    stream->settings.version = 1;
    return &stream.release()->object;
}
