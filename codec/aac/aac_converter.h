#pragma once
// Conversion of AAC carried as LATM in LOAS (ISO/IEC 14496-3, stream type 17) into ADTS frames, and
// the reading of ADTS frames. Syntax element names are those of ISO/IEC 14496-3.
//
// One converter is used by one thread at a time: AudioBitStream::pAudioStreamTmp is class-wide.

#include <array>

#include "audio_bit_stream.h"
#include "ks_types.h"

struct AudioSpecificConfig {
    u16 audioObjectType = 0;
    u8 samplingFrequencyIndex = 0;
    u64 samplingFrequency = 0;
    u8 channelConfiguration = 0;
    u8 sbrPresentFlag = 0;
    u8 extensionAudioObjectType = 0;
    u8 extensionSamplingFrequencyIndex = 0;
    u64 extensionSamplingFrequency = 0;
    u8 extensionChannelConfiguration = 0;  // object type 22 after SBR
    u8 config[64] = {};                     // the configuration's bytes as read
    u8 configLength = 0;
};

// A LOAS frame holds at most 8191 bytes after its 3-byte header; a payload buffer of this size takes
// every payload one frame can carry.
constexpr i32 kAacPayloadBufferBytes = 8192;
// ADTS header without CRC.
constexpr i32 kAdtsHeaderBytes = 7;
// aac_frame_length is 13 bits.
constexpr i32 kAdtsMaxPayloadBytes = 8191 - kAdtsHeaderBytes;

class AACConverter {
public:
    AACConverter();

    // Offset of the first LOAS sync whose frame reaches the end of the data or is followed by another
    // sync; -1 when there is none. frameLength gets audioMuxLengthBytes.
    int ReadLOASHeader(const u8 *data, i32 length, i32 *frameLength);
    // Reads the first whole LOAS frame of the data. Returns the bytes dealt with: the frame's end, or
    // the bytes that can be passed over when no whole frame is there (see FrameRead()). payload
    // (kAacPayloadBufferBytes) gets the first stream's payload of every subframe one after the other,
    // payloadLength their sum; 0 when the frame carries nothing that can be converted.
    int ReadLATMPacket(const u8 *data, i32 length, u8 *payload, i32 *payloadLength);
    // Reads the StreamMuxConfig of the first LOAS frame of the data; 1 when one was read and taken.
    int ReadLATMData(const u8 *data, i32 length);
    // Reads a StreamMuxConfig; the configuration is taken only when all of it is valid. false for
    // audioMuxVersionA 1 and for a configuration that cannot be used, which also forgets the previous
    // one (the frames that follow refer to it).
    bool StreamMuxConfig();
    // Reads an AudioSpecificConfig into config; returns the bits read.
    int ReadAudioSpecificConfig(AudioSpecificConfig *config);
    void GASpecificConfig(AudioSpecificConfig *config);
    void ProgramConfigElement();
    // Reads the lengths of one subframe's payloads; false when they run past the frame.
    bool PayloadLengthInfo();

    // The 7-byte ADTS header for the current configuration; returns 7.
    int WriteADTSHeader(u8 *buffer, i32 size, i32 payloadLength);
    // Header and payload; returns the bytes written, 0 when they do not fit the buffer or ADTS.
    int WriteADTSPacket(u8 *buffer, i32 size, const u8 *payload, i32 payloadLength);
    // Offset of the first ADTS header (followed by another one unless its frame reaches the end),
    // whose configuration becomes the current one; -1 when there is none.
    int ReadADTSHeader(const u8 *data, i32 length, i32 *frameLength);
    // Extracts the payload (at most kAacPayloadBufferBytes) of the first whole ADTS frame; returns
    // the frame's end, the header's offset when the frame is incomplete, or the bytes that can be
    // passed over when there is no header.
    int ReadADTSPacket(const u8 *data, i32 length, u8 *payload, i32 *payloadLength);
    bool ReadADTSData(const u8 *data, i32 length);

    const AudioSpecificConfig &Config() const { return audioSpecificConfig_; }
    // Whether the last ReadLATMPacket found a whole frame.
    bool FrameRead() const { return frameRead_; }
    // The payload lengths of the last frame's subframes, in payload order.
    int SubFrameCount() const { return subFrameCount_; }
    i32 SubFrameLength(int index) const { return subFrameLengths_[static_cast<size_t>(index)]; }

private:
    static constexpr int kMaxStreams = 16 * 8;  // numProgram and numLayer are 4 and 3 bits
    static constexpr int kMaxSubFrames = 64;    // numSubFrames is 6 bits

    // StreamMuxConfig state; only the first stream's AudioSpecificConfig is kept.
    struct MuxConfig {
        u8 audioMuxVersion = 0;
        u8 audioMuxVersionA = 0;
        u8 allStreamsSameTimeFraming = 0;
        u8 numSubFrames = 0;
        u8 numProgram = 0;
        std::array<u8, 16> numLayer{};
        int streamCount = 0;
        std::array<u8, kMaxStreams> frameLengthType{};
        u8 latmBufferFullness = 0;
        u16 frameLength = 0;
        u32 taraBufferFullness = 0;
        u32 otherDataLenBits = 0;
        u8 crcCheckSum = 0;
    };
    // One payload of a subframe: its stream and length in bytes (-1: not given in bytes).
    struct PayloadSlot {
        u8 stream;
        i32 lengthBytes;
    };

    void readSamplingFrequency(u8 *index, u64 *frequency);
    u16 readAudioObjectType();
    bool readMuxSlotLength(u8 stream, const MuxConfig &mux);
    bool payloadMux(u8 *payload, i32 *payloadLength);

    AudioSpecificConfig audioSpecificConfig_;
    AudioBitStream reader_;
    MuxConfig mux_;
    bool muxValid_ = false;
    std::array<PayloadSlot, kMaxStreams> slots_{};
    int slotCount_ = 0;
    u32 configStartBit_ = 0;

    bool frameRead_ = false;
    std::array<i32, kMaxSubFrames> subFrameLengths_{};
    int subFrameCount_ = 0;
};
