#pragma once
// MSB-first bit reader and writer over a caller's buffer, as the AAC syntax (ISO/IEC 14496-3) needs.
// Reading goes through zeb::BitReader; a read past the end yields 1-bits (the value a truncated
// frame's missing bytes read as) and clears ok(), so callers test ok() once after a syntax element.

#include <memory>

#include "byte_reader.h"
#include "ks_types.h"

class AudioBitStream {
public:
    // Reader over length bytes of data.
    void Init(const u8 *data, i32 length);
    // Writer over length bytes of data; bytes past the end are not stored.
    void InitWriter(u8 *data, i32 length);
    // Replaces pAudioStreamTmp with a new writer over (data, length) and returns it.
    static AudioBitStream *CreateInit(u8 *data, i32 length);

    u32 GetBit();
    u32 GetByte();
    // n bits (at most 32) as an unsigned value.
    u32 GetVal(u32 n);
    // LatmGetValue(): 2 bits bytesForValue, then bytesForValue + 1 bytes.
    u32 LATMGetValue();
    // Passes over n bits without recording them.
    void SkipBits(u64 n);

    void SetBit(u32 bit);
    // The low n bits (at most 32) of value.
    void SetBits(u32 value, u32 n);
    void SetByte(u8 byte);
    // Writes bit until the next byte boundary.
    void SetByteAlign(u32 bit);

    bool ok() const { return reader_.ok(); }
    // Bits read or written since the last initialisation.
    u32 BitCount() const { return bitCount_; }
    u64 BitsLeft() const { return reader_.ok() ? reader_.bitsLeft() : 0; }

    // While set, every bit any reader takes is also written here (used to keep the raw bytes of an
    // AudioSpecificConfig as they are parsed).
    static std::unique_ptr<AudioBitStream> pAudioStreamTmp;

private:
    void record(u32 value, u32 n);

    zeb::BitReader reader_{nullptr, 0};
    u8 *writePos_ = nullptr;
    i32 bytesLeft_ = 0;
    u8 currentByte_ = 0;
    u8 bitMask_ = 0x80;
    u32 bitCount_ = 0;
};
