/*
 * Recognises a compressed audio frame by its first bytes and works out length, sample rate,
 * samples and channels from the header bits alone. parseFrameHeader checks the size once and picks
 * a reader by sync pattern, so the readers below do no size check of their own and rely on
 * kFrameHeaderBytes bytes being there. A reader may already have filled some fields when it
 * returns false, so the header counts only after true.
 */
#include "audio_frame_header.h"

#include "byte_reader.h"

namespace zeb::av {

namespace {

// FF FB 90 00, for example, gives versionBits 3 (MPEG-1), layerBits 1 (layer III), bitrate index 9
// (128 kbit/s) and rate index 0 (44100 Hz), so the length is 144 * 128000 / 44100 = 417 bytes.
bool mpegAudio(const uint8_t *p, FrameHeader &h) {
    static const uint16_t kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const uint32_t kRates[3] = {44100, 48000, 32000};
    const unsigned versionBits = (p[1] >> 3) & 3;
    const unsigned layerBits = (p[1] >> 1) & 3;
    const unsigned bitrateIndex = p[2] >> 4;
    const unsigned rateIndex = (p[2] >> 2) & 3;
    // Free format (bitrate index 0) has no length in its header: not taken.
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
    const unsigned layer = 4 - layerBits;
    const bool mpeg1 = versionBits == 3;
    const uint32_t bitrate = kBitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex] * 1000u;
    // MPEG-2 halves the MPEG-1 rate and MPEG-2.5 quarters it: 44100 becomes 22050 or 11025.
    const uint32_t rate = kRates[rateIndex] >> (versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2);
    const uint32_t padding = (p[2] >> 1) & 1;
    h.kind = FrameKind::MpegAudio;
    h.mpegLayer = static_cast<uint8_t>(layer);
    h.mpegVersion = mpeg1 ? 1 : versionBits == 2 ? 2 : 25;
    h.sampleRate = rate;
    // Mode 3 is single channel; stereo, joint stereo and dual channel each code two.
    h.channels = (p[3] >> 6) == 3 ? 1 : 2;
    if (layer == 1) {
        h.samples = 384;
        h.length = (12 * bitrate / rate + padding) * 4;
    } else {
        h.samples = (layer == 3 && !mpeg1) ? 576 : 1152;
        // Layer III below MPEG-1 carries half the samples, hence 72 in place of 144.
        h.length = (layer == 3 && !mpeg1 ? 72 : 144) * bitrate / rate + padding;
    }
    return h.length > 4;
}

bool adts(const uint8_t *p, FrameHeader &h) {
    static const uint32_t kRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                        22050, 16000, 12000, 11025, 8000,  7350};
    BitReader r(p, 7);
    // Sync word, ID and layer, which parseFrameHeader has already tested.
    r.skip(15);
    const bool protectionAbsent = r.flag();
    const unsigned profile = static_cast<unsigned>(r.read(2));
    const unsigned rateIndex = static_cast<unsigned>(r.read(4));
    r.skip(1);
    const unsigned channelConfig = static_cast<unsigned>(r.read(3));
    r.skip(4);
    const uint32_t length = static_cast<uint32_t>(r.read(13));
    r.skip(11);
    const unsigned blocks = static_cast<unsigned>(r.read(2)) + 1;
    // The length includes the header, which is 7 bytes, or 9 with a CRC; a smaller value could not
    // even step past it. Rate indices from 13 up have no table entry.
    if (!r.ok() || rateIndex >= 13 || length < (protectionAbsent ? 7u : 9u)) return false;
    h.kind = FrameKind::Adts;
    h.length = length;
    h.sampleRate = kRates[rateIndex];
    h.samples = 1024 * blocks;
    // Configuration 7 stands for eight channels. 0 stays 0, as the header then gives no count.
    h.channels = channelConfig == 7 ? 8 : channelConfig;
    h.adtsProfile = static_cast<uint8_t>(profile);
    h.adtsRateIndex = static_cast<uint8_t>(rateIndex);
    h.adtsChannelConfig = static_cast<uint8_t>(channelConfig);
    return true;
}

// acmod 0 is two independent mono channels, hence 2 in the first place; acmod 7 with LFE gives 5 +
// 1 = 6.
unsigned ac3Channels(unsigned acmod, bool lfe) {
    static const unsigned kChannels[8] = {2, 1, 2, 3, 3, 4, 4, 5};
    return kChannels[acmod & 7] + (lfe ? 1 : 0);
}

bool ac3(const uint8_t *p, FrameHeader &h) {
    // Frame sizes in 16-bit words by frmsizecod / 2, for 48, 44.1 and 32 kHz (44.1 kHz adds the
    // low bit of frmsizecod).
    static const uint16_t kWords[19][3] = {
        {64, 69, 96},     {80, 87, 120},    {96, 104, 144},   {112, 121, 168},  {128, 139, 192},
        {160, 174, 240},  {192, 208, 288},  {224, 243, 336},  {256, 278, 384},  {320, 348, 480},
        {384, 417, 576},  {448, 487, 672},  {512, 557, 768},  {640, 696, 960},  {768, 835, 1152},
        {896, 975, 1344}, {1024, 1114, 1536}, {1152, 1253, 1728}, {1280, 1393, 1920}};
    static const uint32_t kRates[3] = {48000, 44100, 32000};
    // Starts behind the sync word and the 16-bit CRC.
    BitReader r(p + 4, 4);
    const unsigned fscod = static_cast<unsigned>(r.read(2));
    const unsigned frmsizecod = static_cast<unsigned>(r.read(6));
    r.skip(5);  // bsid, checked by the caller
    r.skip(3);  // bsmod
    const unsigned acmod = static_cast<unsigned>(r.read(3));
    // The mix fields are present only for some channel modes and shift the LFE bit: acmod 7 has
    // both cmixlev and surmixlev, four bits, while acmod 1 has none.
    if ((acmod & 1) && acmod != 1) r.skip(2);  // cmixlev
    if (acmod & 4) r.skip(2);                  // surmixlev
    if (acmod == 2) r.skip(2);                 // dsurmod
    const bool lfe = r.flag();
    if (!r.ok() || fscod == 3 || frmsizecod >= 38) return false;
    h.kind = FrameKind::Ac3;
    h.sampleRate = kRates[fscod];
    // Two codes share a table row. Code 29 at 44.1 kHz reads 835 words from row 14 and adds one,
    // so 1672 bytes.
    h.length = 2u * (kWords[frmsizecod / 2][fscod] + (fscod == 1 ? (frmsizecod & 1) : 0));
    h.samples = 1536;
    h.channels = ac3Channels(acmod, lfe);
    return true;
}

bool eac3(const uint8_t *p, FrameHeader &h) {
    static const uint32_t kRates[3] = {48000, 44100, 32000};
    static const unsigned kBlocks[4] = {1, 2, 3, 6};
    BitReader r(p + 2, 4);
    const unsigned strmtyp = static_cast<unsigned>(r.read(2));
    r.skip(3);  // substreamid
    const unsigned frmsiz = static_cast<unsigned>(r.read(11));
    const unsigned fscod = static_cast<unsigned>(r.read(2));
    const unsigned code = static_cast<unsigned>(r.read(2));  // fscod2 or numblkscod
    const unsigned acmod = static_cast<unsigned>(r.read(3));
    const bool lfe = r.flag();
    if (!r.ok() || strmtyp == 3 || frmsiz < 2) return false;
    h.kind = FrameKind::Eac3;
    // The field holds the number of 16-bit words less one, so its highest value, 2047, means 4096
    // bytes.
    h.length = 2u * (frmsiz + 1);
    // fscod 3 marks the halved rates. The next two bits then pick the rate instead of the block
    // count, which is fixed at six blocks of 256 samples.
    if (fscod == 3) {
        if (code == 3) return false;
        h.sampleRate = kRates[code] / 2;
        h.samples = 1536;
    } else {
        h.sampleRate = kRates[fscod];
        h.samples = 256 * kBlocks[code];
    }
    h.channels = ac3Channels(acmod, lfe);
    h.dependent = strmtyp == 1;
    return true;
}

}  // namespace

bool parseFrameHeader(const uint8_t *data, size_t size, FrameHeader &header) {
    header = FrameHeader{};
    if (!data || size < kFrameHeaderBytes) return false;
    if (data[0] == 0x0B && data[1] == 0x77) {
        // AC-3 and E-AC-3 both keep bsid in the top five bits of byte 5, so it can be read before
        // the layout of the rest is known.
        const unsigned bsid = data[5] >> 3;
        if (bsid <= 10) return ac3(data, header);
        if (bsid <= 16) return eac3(data, header);
        return false;
    }
    if (data[0] != 0xFF || (data[1] & 0xE0) != 0xE0) return false;
    // Layer bits 00 are not valid for MPEG audio and so mark ADTS, which needs all twelve sync
    // bits. MPEG audio is taken with eleven, because MPEG-2.5 clears the twelfth.
    if ((data[1] & 0x06) == 0) return (data[1] & 0xF0) == 0xF0 && adts(data, header);
    return mpegAudio(data, header);
}

}  // namespace zeb::av
