/*
 * Reads and writes bit fields, most significant bit first, over a caller's buffer. Reads go
 * through GetVal, which also copies the bits to the writer in pAudioStreamTmp while one is set;
 * SkipBits bypasses that copy. The writer collects bits in currentByte_ and stores a byte only
 * when its eighth bit arrives, so a partial last byte needs SetByteAlign.
 */
#include "audio_bit_stream.h"

std::unique_ptr<AudioBitStream> AudioBitStream::pAudioStreamTmp;

void AudioBitStream::Init(const u8 *data, i32 length) {
    reader_ = zeb::BitReader(data, length > 0 ? static_cast<size_t>(length) : 0);
    writePos_ = nullptr;
    bytesLeft_ = 0;
    currentByte_ = 0;
    bitMask_ = 0x80;
    bitCount_ = 0;
}

void AudioBitStream::InitWriter(u8 *data, i32 length) {
    Init(nullptr, 0);
    writePos_ = data;
    bytesLeft_ = data ? length : 0;
}

AudioBitStream *AudioBitStream::CreateInit(u8 *data, i32 length) {
    pAudioStreamTmp = std::make_unique<AudioBitStream>();
    pAudioStreamTmp->InitWriter(data, length);
    return pAudioStreamTmp.get();
}

u32 AudioBitStream::GetBit() { return GetVal(1); }

u32 AudioBitStream::GetByte() { return GetVal(8); }

u32 AudioBitStream::GetVal(u32 n) {
    if (n == 0 || n > 32) return 0;
    u64 value;
    if (reader_.ok() && n <= reader_.bitsLeft()) {
        value = reader_.read(n);
    } else {
        const u32 available = static_cast<u32>(BitsLeft());
        value = available ? reader_.read(available) : 0;
        // With 3 bits left, 101, a read of 8 has 5 missing and gives 10111111, or 191. The shift
        // is done in 64 bits because missing can be 32.
        const u32 missing = n - available;
        value = (value << missing) | ((u64{1} << missing) - 1);
        reader_.fail();
    }
    bitCount_ += n;
    record(static_cast<u32>(value), n);
    return static_cast<u32>(value);
}

u32 AudioBitStream::LATMGetValue() {
    const u32 bytesForValue = GetVal(2);
    u32 value = 0;
    for (u32 i = 0; i <= bytesForValue; ++i) value = (value << 8) | GetVal(8);
    return value;
}

void AudioBitStream::SkipBits(u64 n) {
    reader_.skip(n);
    bitCount_ += static_cast<u32>(n);
}

void AudioBitStream::record(u32 value, u32 n) {
    AudioBitStream *copy = pAudioStreamTmp.get();
    // A read on the copy itself must not write back into it.
    if (copy && copy != this) copy->SetBits(value, n);
}

void AudioBitStream::SetBit(u32 bit) {
    if (bit) currentByte_ |= bitMask_;
    bitMask_ >>= 1;
    ++bitCount_;
    if (bitMask_ == 0) {
        // Past the end the byte is dropped, yet bitCount_ still counts its bits.
        if (bytesLeft_ > 0) {
            *writePos_++ = currentByte_;
            --bytesLeft_;
        }
        currentByte_ = 0;
        bitMask_ = 0x80;
    }
}

void AudioBitStream::SetBits(u32 value, u32 n) {
    for (u32 i = n; i > 0; --i) SetBit((value >> (i - 1)) & 1u);
}

void AudioBitStream::SetByte(u8 byte) { SetBits(byte, 8); }

void AudioBitStream::SetByteAlign(u32 bit) {
    while (bitMask_ != 0x80) SetBit(bit);
}
