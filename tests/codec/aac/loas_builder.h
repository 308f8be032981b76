#pragma once
// Builds LOAS frames bit by bit for the converter tests, independently of the converter's own writer.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace loas {

class Bits {
public:
    void put(uint32_t value, unsigned n) {
        for (unsigned i = n; i > 0; --i) {
            if (used_ == 0) bytes_.push_back(0);
            if ((value >> (i - 1)) & 1u) bytes_.back() |= static_cast<uint8_t>(0x80u >> used_);
            used_ = (used_ + 1) % 8;
        }
    }
    // LatmGetValue() coding with the fewest bytes.
    void latmValue(uint32_t value) {
        unsigned bytes = 1;
        while (bytes < 4 && (value >> (8 * bytes)) != 0) ++bytes;
        put(bytes - 1, 2);
        put(value, 8 * bytes);
    }
    void bytes(const std::vector<uint8_t> &data) {
        for (uint8_t b : data) put(b, 8);
    }
    size_t bitCount() const { return bytes_.size() * 8 - (used_ ? 8 - used_ : 0); }
    const std::vector<uint8_t> &data() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    unsigned used_ = 0;
};

struct Config {
    unsigned objectType = 2;     // 5 or 29: explicit SBR over coreObjectType
    unsigned coreObjectType = 2;
    unsigned frequencyIndex = 3;
    unsigned extensionFrequencyIndex = 3;
    unsigned channels = 2;       // 0: a program config element follows
    unsigned audioMuxVersion = 0;
    unsigned audioMuxVersionA = 0;
    unsigned frameLengthType = 0;
    unsigned ascFillBits = 0;    // audioMuxVersion 1: ascLen counts these beyond the configuration
    bool otherData = false;
    bool crc = false;
};

inline void audioSpecificConfig(Bits &b, const Config &c) {
    b.put(c.objectType, 5);
    b.put(c.frequencyIndex, 4);
    b.put(c.channels, 4);
    if (c.objectType == 5 || c.objectType == 29) {
        b.put(c.extensionFrequencyIndex, 4);
        b.put(c.coreObjectType, 5);
    }
    b.put(0, 3);  // frameLengthFlag, dependsOnCoreCoder, extensionFlag
    if (c.channels == 0) {
        // One front channel pair, one lfe and a matrix mixdown; the comment follows the alignment.
        b.put(0, 4);
        b.put(1, 2);
        b.put(c.frequencyIndex, 4);
        b.put(1, 4);  // num_front_channel_elements
        b.put(0, 4);
        b.put(0, 4);
        b.put(1, 2);  // num_lfe_channel_elements
        b.put(0, 3);
        b.put(0, 4);
        b.put(0, 1);
        b.put(0, 1);
        b.put(1, 1);
        b.put(2, 3);
        b.put(0x10, 5);  // front element: is_cpe 1, tag 0
        b.put(0, 4);     // lfe tag
    }
}

// Byte alignment of the program config element counts from the configuration's first bit.
inline void audioSpecificConfigAligned(Bits &b, const Config &c) {
    const size_t start = b.bitCount();
    audioSpecificConfig(b, c);
    if (c.channels == 0) {
        while ((b.bitCount() - start) % 8) b.put(0, 1);
        b.put(3, 8);
        b.bytes({'a', 'b', 'c'});
    }
}

inline void streamMuxConfig(Bits &b, const Config &c, unsigned numSubFrames) {
    b.put(c.audioMuxVersion, 1);
    if (c.audioMuxVersion) {
        b.put(c.audioMuxVersionA, 1);
        b.latmValue(0xFF);  // taraBufferFullness
    }
    b.put(1, 1);  // allStreamsSameTimeFraming
    b.put(numSubFrames, 6);
    b.put(0, 4);  // numProgram
    b.put(0, 3);  // numLayer
    if (c.audioMuxVersion) {
        Bits asc;
        audioSpecificConfigAligned(asc, c);
        b.latmValue(static_cast<uint32_t>(asc.bitCount() + c.ascFillBits));
        audioSpecificConfigAligned(b, c);
        b.put(0, c.ascFillBits);
    } else {
        audioSpecificConfigAligned(b, c);
    }
    b.put(c.frameLengthType, 3);
    if (c.frameLengthType == 0) b.put(0xFF, 8);  // latmBufferFullness
    if (c.frameLengthType == 1) b.put(100, 9);
    b.put(c.otherData, 1);
    if (c.otherData) {
        if (c.audioMuxVersion) {
            b.latmValue(0);
        } else {
            b.put(1, 1);
            b.put(0, 8);
            b.put(0, 1);
            b.put(0, 8);
        }
    }
    b.put(c.crc, 1);
    if (c.crc) b.put(0x5A, 8);
}

inline void payloadLength(Bits &b, size_t n) {
    for (; n >= 255; n -= 255) b.put(255, 8);
    b.put(static_cast<uint32_t>(n), 8);
}

inline std::vector<uint8_t> withLoasHeader(const Bits &b) {
    // Sized before it is filled: GCC 12 at -O3 misreads the growth of a three-byte vector by insert.
    std::vector<uint8_t> frame(3 + b.data().size());
    frame[0] = 0x56;
    frame[1] = static_cast<uint8_t>(0xE0 | (b.data().size() >> 8));
    frame[2] = static_cast<uint8_t>(b.data().size());
    std::copy(b.data().begin(), b.data().end(), frame.begin() + 3);
    return frame;
}

// A frame of one program and layer; withConfig selects useSameStreamMux 0.
inline std::vector<uint8_t> frame(const std::vector<std::vector<uint8_t>> &subFrames, bool withConfig,
                                  const Config &c = Config()) {
    Bits b;
    b.put(withConfig ? 0 : 1, 1);
    if (withConfig) streamMuxConfig(b, c, static_cast<unsigned>(subFrames.size() - 1));
    for (const auto &payload : subFrames) {
        payloadLength(b, payload.size());
        b.bytes(payload);
    }
    return withLoasHeader(b);
}

// aac_frame_length of the ADTS header at p.
inline int32_t adtsLength(const uint8_t *p) { return ((p[3] & 3) << 11) | (p[4] << 3) | (p[5] >> 5); }

inline std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(seed + i * 7);
    return out;
}

inline std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace loas
