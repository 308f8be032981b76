// The audio file stream parser over arbitrary bytes in pieces whose sizes come from the data: every
// packet lies inside the data handed over, the description comes first and stays sane.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio_toolbox.h"

namespace {

// One per input, handed to both callbacks as the client pointer; it must outlive the stream.
struct State {
    bool ready = false;
    AudioStreamBasicDescription format{};
};

void listener(void *client, AudioFileStreamID stream, AudioFileStreamPropertyID property, AudioFileStreamPropertyFlags *) {
    auto *s = static_cast<State *>(client);
    if (property != kAudioFileStreamProperty_ReadyToProducePackets) return;
    u32 size = sizeof s->format;
    if (AudioFileStreamGetProperty(stream, kAudioFileStreamProperty_DataFormat, &size, &s->format) != 0) std::abort();
    if (s->format.mSampleRate <= 0 || s->format.mFramesPerPacket == 0) std::abort();
    u32 cookieSize = 0;
    // The cookie is optional: a failed size query is accepted, but once a size is reported,
    // fetching the cookie must succeed.
    if (AudioFileStreamGetPropertyInfo(stream, kAudioFileStreamProperty_MagicCookieData, &cookieSize, nullptr) == 0) {
        std::vector<uint8_t> cookie(cookieSize);
        if (AudioFileStreamGetProperty(stream, kAudioFileStreamProperty_MagicCookieData, &cookieSize, cookie.data()) != 0)
            std::abort();
    }
    // Set only after the checks above pass, since packets() aborts while it is false.
    s->ready = true;
}

void packets(void *client, u32 bytes, u32 count, const void *data, AudioStreamPacketDescription *descriptions) {
    auto *s = static_cast<State *>(client);
    if (!s->ready || count == 0 || !data) std::abort();
    // volatile keeps the compiler from dropping the read below, whose result is unused.
    const auto *p = static_cast<const volatile uint8_t *>(data);
    for (u32 i = 0; i < count; ++i) {
        const AudioStreamPacketDescription &d = descriptions[i];
        // The negative test comes before the cast, and the 64-bit sum cannot wrap as a 32-bit one
        // could. Offset 100 with size 50 needs bytes to be at least 150. Rejecting size 0 also
        // keeps the last-byte index below from falling before the packet.
        if (d.mStartOffset < 0 || d.mDataByteSize == 0 || static_cast<uint64_t>(d.mStartOffset) + d.mDataByteSize > bytes)
            std::abort();
        (void)p[d.mStartOffset + d.mDataByteSize - 1];  // ASan checks the packet is there
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    State state;
    AudioFileStreamID stream = nullptr;
    if (AudioFileStreamOpen(&state, listener, packets, 0, &stream) != 0) std::abort();
    size_t at = 0;
    while (at < size) {
        // The piece's own first byte sets its size, from 1 to 2041 bytes: a 3 gives 25, capped at
        // what is left. The 1 guarantees progress even on a zero byte.
        const size_t piece = std::min<size_t>(size - at, 1 + data[at] * 8u);
        std::vector<uint8_t> bytes(data + at, data + at + piece);  // exact size for ASan
        // Malformed input is no excuse for an error here: any nonzero result counts as a failure.
        if (AudioFileStreamParseBytes(stream, static_cast<u32>(bytes.size()), bytes.data(), 0) != 0) std::abort();
        at += piece;
    }
    AudioFileStreamClose(stream);
    return 0;
}
