// The audio file stream parser: finds frames by their headers and hands them over whole.

#include <cstring>
#include <memory>
#include <vector>

#include "audio_frame_header.h"
#include "audio_toolbox.h"

using zeb::av::FrameHeader;
using zeb::av::FrameKind;

namespace {

// Bytes kept while no frame is found: more than any frame of these formats with its successor's
// header, so a frame never gets cut by the limit.
constexpr size_t kMaxPending = 64 * 1024;

}  // namespace

// One open stream: the client's callbacks, the bytes not yet settled and what the first confirmed
// frame revealed. The kind, format and cookie are set once, by announce, and stay for the life of
// the stream.
struct AudioFileStream {
    void *client = nullptr;
    AudioFileStream_PropertyListenerProc listener = nullptr;
    AudioFileStream_PacketsProc packets = nullptr;
    // Begins with the first byte neither skipped nor handed over, so a frame split between two
    // calls is completed here.
    std::vector<uint8_t> pending;
    FrameKind kind = FrameKind::None;  // locked onto by the first confirmed frame
    // Set together with kind and format; until then format is all zeros and GetProperty refuses
    // it.
    bool ready = false;
    AudioStreamBasicDescription format{};
    // Two bytes for ADTS, empty for the other kinds.
    std::vector<uint8_t> cookie;

    // Once locked, a header of another kind or rate is taken for stray bytes: a false header can
    // claim up to 8 KiB and would hold the frames behind it until refuted.
    bool valid(size_t at, FrameHeader &h) const {
        // The length test comes first so that pending[at] exists. While kind is None any header
        // that parses will do, and format is not compared because it is not filled in yet.
        return at + zeb::av::kFrameHeaderBytes <= pending.size() &&
               zeb::av::parseFrameHeader(&pending[at], pending.size() - at, h) &&
               (kind == FrameKind::None || (h.kind == kind && h.sampleRate == format.mSampleRate));
    }

    void describe(const FrameHeader &h) {
        format = AudioStreamBasicDescription{};
        format.mSampleRate = h.sampleRate;
        format.mFramesPerPacket = h.samples;
        format.mChannelsPerFrame = h.channels;
        switch (h.kind) {
            case FrameKind::MpegAudio:
                format.mFormatID = h.mpegLayer == 1   ? kAudioFormatMPEGLayer1
                                   : h.mpegLayer == 2 ? kAudioFormatMPEGLayer2
                                                      : kAudioFormatMPEGLayer3;
                break;
            case FrameKind::Adts: {
                format.mFormatID = kAudioFormatMPEG4AAC;
                // AudioSpecificConfig: object type (profile + 1), rate index, channel configuration.
                const unsigned objectType = h.adtsProfile + 1u;
                // The rate index straddles the two bytes: its upper three bits end the first and
                // its lowest bit leads the second. Object type 2, rate index 3 and channel
                // configuration 2 give 0x11 0x90.
                cookie = {static_cast<uint8_t>(objectType << 3 | h.adtsRateIndex >> 1),
                          static_cast<uint8_t>((h.adtsRateIndex & 1) << 7 | h.adtsChannelConfig << 3)};
                break;
            }
            case FrameKind::Ac3:
                format.mFormatID = kAudioFormatAC3;
                break;
            case FrameKind::Eac3:
                format.mFormatID = kAudioFormatEnhancedAC3;
                break;
            case FrameKind::None:
                break;
        }
    }

    // Everything is stored before the first listener call, so the listener can read the properties
    // from inside it. ReadyToProducePackets comes last, when format and cookie have been reported.
    // The listener must not close the stream or feed it more bytes, because parse is still in the
    // middle of pending.
    void announce(AudioFileStreamID self, const FrameHeader &h) {
        kind = h.kind;
        describe(h);
        ready = true;
        AudioFileStreamPropertyFlags flags = 0;
        if (!listener) return;
        listener(client, self, kAudioFileStreamProperty_DataFormat, &flags);
        if (!cookie.empty()) listener(client, self, kAudioFileStreamProperty_MagicCookieData, &flags);
        listener(client, self, kAudioFileStreamProperty_ReadyToProducePackets, &flags);
    }

    // Walks pending from the front, skipping a byte wherever no frame is confirmed and copying
    // confirmed frames to out. The packets of one call go to the client together at the end. The
    // newest frame stays in pending until the header behind it arrives.
    void parse(AudioFileStreamID self) {
        std::vector<uint8_t> out;
        std::vector<AudioStreamPacketDescription> descriptions;
        size_t at = 0;
        FrameHeader h, next;
        while (at + zeb::av::kFrameHeaderBytes <= pending.size()) {
            // A dependent substream cannot start a packet; it belongs to the independent frame
            // before it.
            if (!valid(at, h) || h.dependent) {
                ++at;
                continue;
            }
            // A frame counts once the header after it (after its dependent substreams) is there too.
            size_t end = at + h.length;
            bool confirmed = false, complete = true;
            for (;;) {
                // Too few bytes to judge, which is not a refutation: the candidate is kept for the
                // next call.
                if (end + zeb::av::kFrameHeaderBytes > pending.size()) {
                    complete = false;
                    break;
                }
                // Something else where the next header should be refutes the candidate, and the
                // search resumes one byte after its start.
                if (!zeb::av::parseFrameHeader(&pending[end], pending.size() - end, next) || next.kind != h.kind) break;
                if (!next.dependent) {
                    confirmed = true;
                    break;
                }
                end += next.length;
            }
            if (confirmed && !ready) {
                // The first frame also needs the header after the next one: stray sync words in what
                // comes before a stream must not lock the parser onto another format.
                FrameHeader third;
                // Here next is the independent frame that ended the loop, so this is where the
                // header behind it must lie. That one may be dependent; only kind and rate are
                // compared.
                const size_t after = end + next.length;
                if (after + zeb::av::kFrameHeaderBytes > pending.size()) {
                    complete = false;
                } else {
                    confirmed = zeb::av::parseFrameHeader(&pending[after], pending.size() - after, third) &&
                                third.kind == h.kind && third.sampleRate == h.sampleRate;
                }
            }
            // Comes before the test of confirmed, which may hold either value when bytes ran out.
            // Stopping leaves at on this frame, so the next call checks it again from its start.
            if (!complete) break;
            if (!confirmed) {
                ++at;
                continue;
            }
            // Announcing before the frame is recorded ensures the client knows the format before
            // it gets packets.
            if (!ready) announce(self, h);
            AudioStreamPacketDescription d{};
            // Offsets count from the start of out, not of pending: frames of 417 and 418 bytes get
            // offsets 0 and 417.
            d.mStartOffset = static_cast<i64>(out.size());
            d.mDataByteSize = static_cast<u32>(end - at);
            descriptions.push_back(d);
            out.insert(out.end(), pending.begin() + static_cast<std::ptrdiff_t>(at),
                       pending.begin() + static_cast<std::ptrdiff_t>(end));
            at = end;
        }
        // What remains is a candidate waiting for bytes, or a tail shorter than a header.
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
        // Drops the oldest bytes and keeps the newest. The limit applies after parsing, so one
        // large call may exceed it for a while.
        if (pending.size() > kMaxPending)
            pending.erase(pending.begin(), pending.end() - static_cast<std::ptrdiff_t>(kMaxPending));
        // Both arrays are local to this call, so the client must copy what it wants to keep.
        if (!descriptions.empty() && packets)
            packets(client, static_cast<u32>(out.size()), static_cast<u32>(descriptions.size()), out.data(),
                    descriptions.data());
    }
};

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be local to its file.
const void *const kCFRunLoopCommonModes = "kCFRunLoopCommonModes";

extern "C" {

// The caller owns the stream until AudioFileStreamClose. The type hint is ignored, as the frame
// headers decide the format. On an error outStream is left untouched.
OSStatus AudioFileStreamOpen(void *clientData, AudioFileStream_PropertyListenerProc listener,
                             AudioFileStream_PacketsProc packets, AudioFileTypeID, AudioFileStreamID *outStream) {
    if (!outStream || !listener || !packets) return kAudioFileStreamError_InvalidParameter;
    auto stream = std::make_unique<AudioFileStream>();
    stream->client = clientData;
    stream->listener = listener;
    stream->packets = packets;
    *outStream = stream.release();
    return 0;
}

// Chunks may be cut anywhere, and the bytes are copied, so the caller can reuse its buffer.
// Success does not mean that a frame was found.
OSStatus AudioFileStreamParseBytes(AudioFileStreamID stream, u32 dataByteSize, const void *data,
                                   AudioFileStreamParseFlags) {
    if (!stream || (!data && dataByteSize)) return kAudioFileStreamError_InvalidParameter;
    const auto *bytes = static_cast<const uint8_t *>(data);
    stream->pending.insert(stream->pending.end(), bytes, bytes + dataByteSize);
    stream->parse(stream);
    return 0;
}

OSStatus AudioFileStreamGetPropertyInfo(AudioFileStreamID stream, AudioFileStreamPropertyID property,
                                        u32 *outDataSize, int *outWritable) {
    if (!stream) return kAudioFileStreamError_InvalidParameter;
    u32 size = 0;
    switch (property) {
        case kAudioFileStreamProperty_DataFormat:
            // The size is fixed and thus known even before the format is, when GetProperty still
            // refuses the value.
            size = sizeof(AudioStreamBasicDescription);
            break;
        case kAudioFileStreamProperty_ReadyToProducePackets:
            size = sizeof(u32);
            break;
        case kAudioFileStreamProperty_MagicCookieData:
            if (stream->cookie.empty()) return kAudioFileStreamError_ValueUnknown;
            size = static_cast<u32>(stream->cookie.size());
            break;
        default:
            return kAudioFileStreamError_UnsupportedProperty;
    }
    // Either output pointer may be null; no property is writable.
    if (outDataSize) *outDataSize = size;
    if (outWritable) *outWritable = 0;
    return 0;
}

OSStatus AudioFileStreamGetProperty(AudioFileStreamID stream, AudioFileStreamPropertyID property, u32 *ioDataSize,
                                    void *outData) {
    if (!stream || !ioDataSize || !outData) return kAudioFileStreamError_InvalidParameter;
    switch (property) {
        case kAudioFileStreamProperty_DataFormat:
            if (!stream->ready) return kAudioFileStreamError_ValueUnknown;
            // The fixed-size properties want the exact size, while the cookie accepts a larger
            // buffer and reports the bytes it used.
            if (*ioDataSize != sizeof(AudioStreamBasicDescription)) return kAudioFileStreamError_BadPropertySize;
            std::memcpy(outData, &stream->format, sizeof stream->format);
            return 0;
        case kAudioFileStreamProperty_ReadyToProducePackets: {
            if (*ioDataSize != sizeof(u32)) return kAudioFileStreamError_BadPropertySize;
            const u32 ready = stream->ready ? 1 : 0;
            std::memcpy(outData, &ready, sizeof ready);
            return 0;
        }
        case kAudioFileStreamProperty_MagicCookieData:
            if (stream->cookie.empty()) return kAudioFileStreamError_ValueUnknown;
            // A buffer that is too small leaves ioDataSize unchanged;
            // AudioFileStreamGetPropertyInfo tells the size needed.
            if (*ioDataSize < stream->cookie.size()) return kAudioFileStreamError_BadPropertySize;
            std::memcpy(outData, stream->cookie.data(), stream->cookie.size());
            *ioDataSize = static_cast<u32>(stream->cookie.size());
            return 0;
        default:
            return kAudioFileStreamError_UnsupportedProperty;
    }
}

OSStatus AudioFileStreamClose(AudioFileStreamID stream) {
    if (!stream) return kAudioFileStreamError_InvalidParameter;
    // Deletes the stream on return. Bytes still pending are dropped without a callback, and the
    // handle must not be used again.
    std::unique_ptr<AudioFileStream> owned(stream);
    return 0;
}

}  // extern "C"
