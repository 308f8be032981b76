/*
 * Measures audio frames by their headers, giving length, samples and sample rate. readFrameHeader
 * picks a reader by format, and each reader answers with a valid header, a request for more bytes,
 * or a default-constructed header when the bytes do not fit. Only the LOAS reader carries state
 * from frame to frame, in the caller's LatmConfig, because a frame may omit its configuration.
 * sameStream compares two headers, and frameTicks turns samples and rate into a duration.
 */
#include "audio_frames.h"

#include "byte_reader.h"

namespace mckit {
namespace {

// In kbit/s, by the header's four-bit index. mpegHeader refuses indices 0 and 15 before the
// lookup, so their zeros never enter a length.
constexpr uint16_t kMpegKbps[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // MPEG-1 layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // MPEG-1 layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // MPEG-1 layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // MPEG-2 layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // MPEG-2 layers II, III
};
constexpr uint32_t kMpegRates[3] = {44100, 48000, 32000};

// The zeros fill indices without a rate; callers take a rate of 0 as an invalid header.
constexpr uint32_t kAacRates[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                    16000, 12000, 11025, 8000,  7350,  0,     0,     0};

// Indexed by frmsizecod / 2, as two neighbouring codes share a bitrate.
constexpr uint16_t kAc3Kbps[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
                                   192, 224, 256, 320, 384, 448, 512, 576, 640};
constexpr uint32_t kAc3Rates[3] = {48000, 44100, 32000};

FrameHeader need() {
    FrameHeader h;
    h.result = FrameHeader::NeedMore;
    return h;
}

FrameHeader valid(size_t length, uint32_t samples, uint32_t rate) {
    FrameHeader h;
    h.result = FrameHeader::Valid;
    h.length = length;
    h.samples = samples;
    h.sampleRate = rate;
    return h;
}

FrameHeader mpegHeader(const uint8_t *p, size_t avail) {
    if (avail < 4) return need();
    zeb::BitReader bits(p, 4);
    // Eleven bits, not twelve: MPEG-2.5 clears the twelfth, which is read as part of the version.
    if (bits.read(11) != 0x7FF) return {};
    const unsigned version = static_cast<unsigned>(bits.read(2));  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const unsigned layerBits = static_cast<unsigned>(bits.read(2));
    bits.skip(1);
    const unsigned bitrateIndex = static_cast<unsigned>(bits.read(4));
    const unsigned rateIndex = static_cast<unsigned>(bits.read(2));
    const unsigned padding = static_cast<unsigned>(bits.read(1));
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return {};
    const unsigned layer = 4 - layerBits;  // 1, 2, 3
    const bool mpeg1 = version == 3;
    const uint32_t rate = kMpegRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const unsigned table = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
    const uint32_t bps = kMpegKbps[table][bitrateIndex] * 1000u;
    size_t length;
    uint32_t samples;
    if (layer == 1) {
        length = (12 * bps / rate + padding) * 4;
        samples = 384;
    } else if (layer == 2 || mpeg1) {
        length = 144 * bps / rate + padding;
        samples = 1152;
    } else {
        // Half the samples of MPEG-1 layer III, so half the factor: 64 kbit/s at 22050 Hz gives
        // 208 bytes.
        length = 72 * bps / rate + padding;
        samples = 576;
    }
    return valid(length, samples, rate);
}

FrameHeader adtsHeader(const uint8_t *p, size_t avail) {
    if (avail < 7) return need();
    zeb::BitReader bits(p, 7);
    if (bits.read(12) != 0xFFF) return {};
    bits.skip(1);                                  // ID
    if (bits.read(2) != 0) return {};              // layer
    const bool protectionAbsent = bits.flag();
    bits.skip(2);                                  // profile
    const uint32_t rate = kAacRates[bits.read(4)];
    bits.skip(1 + 3 + 1 + 1 + 1 + 1);
    const size_t length = bits.read(13);
    bits.skip(11);
    const unsigned blocks = static_cast<unsigned>(bits.read(2)) + 1;
    // The length counts the header itself, 7 bytes or 9 with a CRC, so a smaller one is refused.
    if (rate == 0 || length < (protectionAbsent ? 7u : 9u)) return {};
    return valid(length, 1024 * blocks, rate);
}

// Two bits give the number of bytes less one, then the value follows: 01 and the bytes 01 00 read
// as 256.
uint32_t latmValue(zeb::BitReader &bits) {
    const unsigned bytes = static_cast<unsigned>(bits.read(2)) + 1;
    return static_cast<uint32_t>(bits.read(8 * bytes));
}

// 31 is an escape to six more bits, so 31 followed by 10 means type 42.
unsigned objectType(zeb::BitReader &bits) {
    unsigned type = static_cast<unsigned>(bits.read(5));
    if (type == 31) type = 32 + static_cast<unsigned>(bits.read(6));
    return type;
}

// Index 15 is an escape to an explicit 24-bit rate; 13 and 14 give 0, which
// readAudioSpecificConfig refuses.
uint32_t samplingRate(zeb::BitReader &bits) {
    const unsigned index = static_cast<unsigned>(bits.read(4));
    return index == 15 ? static_cast<uint32_t>(bits.read(24)) : kAacRates[index];
}

// AudioSpecificConfig (ISO/IEC 14496-3): the core rate and the frame length. Explicit SBR/PS
// signalling keeps the core rate, so the frame's duration is the same either way.
bool readAudioSpecificConfig(zeb::BitReader &bits, LatmConfig &config) {
    unsigned type = objectType(bits);
    const uint32_t rate = samplingRate(bits);
    bits.skip(4);  // channel configuration
    // With explicit SBR or PS the extension rate comes next and then the core's own object type.
    // The rate is read only to move past it; the type decides whether a frame length flag follows.
    if (type == 5 || type == 29) {
        samplingRate(bits);
        type = objectType(bits);
    }
    uint32_t frame = 1024;
    switch (type) {
    // For these object types the next bit chooses 960 samples over 1024.
    case 1: case 2: case 3: case 4: case 6: case 7: case 17: case 19: case 20: case 21: case 22: case 23:
        if (bits.flag()) frame = 960;
        break;
    default:
        break;
    }
    if (!bits.ok() || rate == 0) return false;
    config.samples = frame;
    config.sampleRate = rate;
    return true;
}

// LOAS AudioSyncStream with its AudioMuxElement: the length from the sync layer, the timing from
// the StreamMuxConfig when the frame carries one.
FrameHeader loasHeader(const uint8_t *p, size_t avail, LatmConfig &latm) {
    if (avail < 3) return need();
    zeb::BitReader sync(p, 3);
    if (sync.read(11) != 0x2B7) return {};
    // The field counts the bytes after the three-byte sync header, so a frame is at most 3 + 8191
    // = 8194 bytes long.
    const size_t length = 3 + sync.read(13);
    if (length < 4) return {};
    if (avail < length) {
        // The length is already known here, so it goes back with the request for more bytes.
        FrameHeader h = need();
        h.length = length;
        return h;
    }
    zeb::BitReader bits(p + 3, length - 3);
    // Parsed into a copy, so a configuration that fails halfway leaves the caller's last good one
    // in force.
    LatmConfig config = latm;
    unsigned subFrames = 0;
    if (!bits.flag()) {  // useSameStreamMux == 0: a StreamMuxConfig follows
        const unsigned version = static_cast<unsigned>(bits.read(1));
        const unsigned versionA = version ? static_cast<unsigned>(bits.read(1)) : 0;
        if (versionA != 0) return {};
        if (version) latmValue(bits);  // taraBufferFullness
        bits.skip(1);                  // allStreamsSameTimeFraming
        subFrames = static_cast<unsigned>(bits.read(6));
        bits.skip(4 + 3);              // numProgram, numLayer (first program and layer only)
        if (version) {
            // Version 1 states the configuration's size in bits, so an unread tail can be skipped.
            // A plain AAC-LC configuration uses 5 + 4 + 4 + 1 = 14 bits here; if 16 are announced,
            // 2 are skipped. Using more than announced means the data is not what it seemed.
            const uint32_t ascBits = latmValue(bits);
            const size_t start = bits.bitPosition();
            if (!readAudioSpecificConfig(bits, config)) return {};
            const size_t used = bits.bitPosition() - start;
            if (used > ascBits) return {};
            bits.skip(ascBits - used);
        } else if (!readAudioSpecificConfig(bits, config)) {
            return {};
        }
        if (!bits.ok()) return {};
        // The field is the number of subframes less one: 0 keeps 1024 samples, 1 makes them 2048.
        config.samples *= subFrames + 1;
        latm = config;
    }
    // A frame without its own configuration takes the timing latm held on entry.
    return valid(length, latm.samples, latm.sampleRate);
}

FrameHeader ac3Header(const uint8_t *p, size_t avail) {
    if (avail < 6) return need();
    if (p[0] != 0x0B || p[1] != 0x77) return {};
    const unsigned bsid = p[5] >> 3;
    if (bsid <= 10) {
        const unsigned fscod = p[4] >> 6, frmsizecod = p[4] & 0x3F;
        if (fscod == 3 || frmsizecod > 37) return {};
        const uint32_t kbps = kAc3Kbps[frmsizecod >> 1];
        size_t words;
        // 1536 samples last 32 ms at 48 kHz and 48 ms at 32 kHz, which makes exactly 2 or 3 words
        // per kbit/s. At 44.1 kHz the quotient is truncated and the code's low bit adds a word:
        // 384 kbit/s gives 835 or 836. The largest product, for 640 kbit/s, still fits 32 bits.
        if (fscod == 0) words = 2 * kbps;
        else if (fscod == 2) words = 3 * kbps;
        else words = kbps * 1000 * 1536 / 44100 / 16 + (frmsizecod & 1);
        // bsid 9 halves the rate and 10 quarters it, 48000 to 24000 or 12000. The length is worked
        // out from the unshifted rate and stays the same.
        const unsigned shift = bsid > 8 ? bsid - 8 : 0;  // half- and quarter-rate AC-3
        return valid(2 * words, 1536, kAc3Rates[fscod] >> shift);
    }
    if (bsid > 16) return {};
    zeb::BitReader bits(p + 2, 4);
    const unsigned streamType = static_cast<unsigned>(bits.read(2));
    bits.skip(3);  // substreamid
    const size_t length = 2 * (bits.read(11) + 1);
    const unsigned fscod = static_cast<unsigned>(bits.read(2));
    uint32_t rate;
    unsigned blocks;
    // fscod 3 means a halved rate: the next two bits select it, and the block count is fixed at
    // six. Otherwise the same bits give the block count.
    if (fscod == 3) {
        const unsigned fscod2 = static_cast<unsigned>(bits.read(2));
        if (fscod2 == 3) return {};
        rate = kAc3Rates[fscod2] / 2;
        blocks = 6;
    } else {
        static constexpr unsigned kBlocks[4] = {1, 2, 3, 6};
        rate = kAc3Rates[fscod];
        blocks = kBlocks[bits.read(2)];
    }
    if (streamType == 3 || length < 6) return {};
    FrameHeader h = valid(length, 256 * blocks, rate);
    h.dependent = streamType == 1;
    return h;
}

}  // namespace

FrameHeader readFrameHeader(AudioFormat format, const uint8_t *p, size_t avail, LatmConfig &latm) {
    switch (format) {
    case AudioFormat::Mpeg: return mpegHeader(p, avail);
    case AudioFormat::Adts: return adtsHeader(p, avail);
    case AudioFormat::Loas: return loasHeader(p, avail, latm);
    case AudioFormat::Ac3: return ac3Header(p, avail);
    }
    // A format without a case above is answered like bytes that hold no header.
    return {};
}

// Reads up to byte 2, or byte 5 for AC-3, without a length check, so both pointers must have that
// much behind them. Bitrate and padding may change between MPEG frames and are masked out;
// version, layer and sample rate must agree. For AC-3 only the split between AC-3 and E-AC-3 is
// compared.
bool sameStream(AudioFormat format, const uint8_t *a, const uint8_t *b) {
    switch (format) {
    case AudioFormat::Mpeg: return a[1] == b[1] && (a[2] & 0x0C) == (b[2] & 0x0C);
    case AudioFormat::Adts: return a[1] == b[1] && (a[2] & 0x3C) == (b[2] & 0x3C);
    case AudioFormat::Loas: return true;
    case AudioFormat::Ac3: return (a[5] >> 3 <= 10) == (b[5] >> 3 <= 10);
    }
    return false;
}

int64_t frameTicks(const FrameHeader &header) {
    if (header.samples == 0 || header.sampleRate == 0) return 0;
    // Rounds to the nearest 90 kHz unit before scaling by 300 to 27 MHz ticks: 1024 samples at
    // 44100 Hz are 2089.8 units, so 2090 and 627000 ticks. The result is therefore a multiple of
    // 300.
    const int64_t units = (int64_t{header.samples} * 90000 + header.sampleRate / 2) / header.sampleRate;
    return units * 300;
}

}  // namespace mckit
