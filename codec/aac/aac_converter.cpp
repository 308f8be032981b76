/*
 * Finds AAC frames in LOAS/LATM and ADTS byte streams, takes out their payload, and wraps raw
 * payload in ADTS headers. The packet readers first search for a sync position, then return how
 * many input bytes the caller can drop, with a payload length of 0 when there is nothing to
 * deliver. On the LATM side, StreamMuxConfig stores the multiplex layout, and later frames that
 * repeat it depend on that state. Both sides write audioSpecificConfig_, from which
 * WriteADTSHeader builds its fields, so a configuration has to be read before ADTS is written.
 */
#include "aac_converter.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr u32 kSamplingFrequencies[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                          22050, 16000, 12000, 11025, 8000,  7350};

// Index 4 gives 44100. An index without a table entry gives 0; ReadADTSHeader refuses such an
// index, and readSamplingFrequency handles 15 itself.
u32 samplingFrequencyOf(u8 index) { return index < 13 ? kSamplingFrequencies[index] : 0; }

// ADTS profile (2 bits) of an audio object type.
u8 adtsProfileOf(u16 audioObjectType) {
    // For types 1 to 4 the profile is the type minus one. The higher types listed share the value
    // of one of these, and whatever is not listed falls to 0, the value of type 1.
    switch (audioObjectType) {
    case 2: case 17: return 1;
    case 3: case 6: case 20: return 2;
    case 4: case 19: return 3;
    default: return 0;
    }
}

// Object types whose configuration goes on with a GASpecificConfig. Types 5 and 29 are not needed
// here, because ReadAudioSpecificConfig has replaced them with the core type before it asks.
bool isGeneralAudioType(u16 audioObjectType) {
    switch (audioObjectType) {
    case 1: case 2: case 3: case 4: case 6: case 7: case 17: case 19: case 20: case 21: case 22: case 23:
        return true;
    default:
        return false;
    }
}

// The sync word is 11 bits long, so only the top three bits of the second byte belong to it; the
// lower five start the frame length.
bool isLoasSync(const zeb::ByteReader &bytes, size_t at) {
    return bytes.peek(at) == 0x56 && bytes.peek(at + 1) >= 0xE0;
}

// ADTS syncword and layer 0; the data must hold at least 7 bytes from at.
bool isAdtsSync(const zeb::ByteReader &bytes, size_t at) {
    // The mask 0xF6 leaves out the ID bit (0x08) and protection_absent (0x01), so both MPEG
    // versions match, with or without a CRC.
    return bytes.peek(at) == 0xFF && (bytes.peek(at + 1) & 0xF6) == 0xF0;
}

i32 adtsFrameLength(const zeb::ByteReader &bytes, size_t at) {
    // The 13-bit length lies across three bytes and includes the header. With 0 in the low bits of
    // the first, then 0x26 and 0x7F, it is 38 * 8 + 3 = 307 bytes.
    return ((bytes.peek(at + 3) & 0x03) << 11) | (bytes.peek(at + 4) << 3) | (bytes.peek(at + 5) >> 5);
}

// 7, or 9 when a CRC follows the header (protection_absent 0).
i32 adtsHeaderLength(const zeb::ByteReader &bytes, size_t at) {
    return (bytes.peek(at + 1) & 0x01) ? kAdtsHeaderBytes : kAdtsHeaderBytes + 2;
}

}  // namespace

// The pointer belongs to the class AudioBitStream and not to this converter, so construction
// clears shared state. ReadAudioSpecificConfig sets up its own stream for each parse.
AACConverter::AACConverter() { AudioBitStream::pAudioStreamTmp.reset(); }

// Returns the offset of the first credible LOAS header, or -1. frameLength receives the bytes
// after the 3-byte header and is left untouched on -1.
int AACConverter::ReadLOASHeader(const u8 *data, i32 length, i32 *frameLength) {
    if (!data || length < 3) return -1;
    const zeb::ByteReader bytes(data, static_cast<size_t>(length));
    for (i32 i = 0; i < length - 2; ++i) {
        if (!isLoasSync(bytes, i)) continue;
        // The bytes 56 E1 20 give (1 << 8) | 0x20 = 288 bytes after the header, so the next frame
        // is expected 291 bytes after this one.
        const i32 frameBytes = ((bytes.peek(i + 1) & 0x1F) << 8) | bytes.peek(i + 2);
        const i32 end = i + 3 + frameBytes;
        // The sync pattern can also occur inside audio data, so another sync must follow the
        // frame. Near the end of the data this cannot be asked for, and the header is accepted
        // unconfirmed.
        if (end >= length - 3 || isLoasSync(bytes, end)) {
            *frameLength = frameBytes;
            return i;
        }
    }
    return -1;
}

// Returns the bytes the caller can drop. frameRead_ tells a complete frame without usable payload
// from a call that needs more data. payload must have room for all sub-frames of one frame, whose
// 13-bit length keeps them below 8191 bytes.
int AACConverter::ReadLATMPacket(const u8 *data, i32 length, u8 *payload, i32 *payloadLength) {
    *payloadLength = 0;
    frameRead_ = false;
    subFrameCount_ = 0;
    i32 frameBytes = 0;
    const int offset = ReadLOASHeader(data, length, &frameBytes);
    // The search stops two bytes before the end, and those two may be the start of a header, so
    // they are kept for the next call.
    if (offset < 0) return std::max(length - 2, 0);
    // The frame is still incomplete: only the bytes before it are given up, and the caller
    // presents it again from its sync with more data behind it.
    if (frameBytes > length - offset - 3) return offset;

    // The reader ends with the frame, so no length read from it can reach into the next one.
    reader_.Init(data + offset + 3, frameBytes);
    frameRead_ = true;
    const int consumed = offset + 3 + frameBytes;
    const u32 useSameStreamMux = reader_.GetBit();
    if (!useSameStreamMux && !StreamMuxConfig()) return consumed;
    // A frame that reuses the earlier layout cannot be parsed until a valid StreamMuxConfig has
    // been seen, for instance after joining a stream midway. It is consumed without payload.
    if (!muxValid_) return consumed;

    i32 total = 0;
    for (int subFrame = 0; subFrame <= mux_.numSubFrames; ++subFrame) {
        i32 subFrameLength = 0;
        if (!PayloadLengthInfo() || !payloadMux(payload + total, &subFrameLength)) {
            // One broken sub-frame discards the whole frame: payload may already hold earlier
            // bytes, but payloadLength is still 0 and the count is cleared to match.
            subFrameCount_ = 0;
            return consumed;
        }
        subFrameLengths_[static_cast<size_t>(subFrame)] = subFrameLength;
        total += subFrameLength;
    }
    // numSubFrames is coded as the count minus one, so 0 means one sub-frame. Their payloads lie
    // back to back, and subFrameLengths_ holds the length of each.
    subFrameCount_ = mux_.numSubFrames + 1;
    *payloadLength = total;
    return consumed;
}

// Returns 1 only when the first complete frame carries a valid configuration of its own. A
// successful probe leaves that configuration stored; a failed StreamMuxConfig clears muxValid_,
// while a frame that reuses the layout changes neither.
int AACConverter::ReadLATMData(const u8 *data, i32 length) {
    i32 frameBytes = 0;
    const int offset = ReadLOASHeader(data, length, &frameBytes);
    if (offset < 0 || frameBytes > length - offset - 3) return 0;
    reader_.Init(data + offset + 3, frameBytes);
    const u32 useSameStreamMux = reader_.GetBit();
    return !useSameStreamMux && StreamMuxConfig() ? 1 : 0;
}

// Parses into local copies and commits them together at the end. A failure leaves the old mux_ in
// place but muxValid_ false, so frames that reuse the layout yield no payload until the next good
// configuration.
bool AACConverter::StreamMuxConfig() {
    MuxConfig mux;
    AudioSpecificConfig first;
    muxValid_ = false;

    mux.audioMuxVersion = static_cast<u8>(reader_.GetBit());
    if (mux.audioMuxVersion) {
        mux.audioMuxVersionA = static_cast<u8>(reader_.GetBit());
        if (mux.audioMuxVersionA) return false;
        mux.taraBufferFullness = reader_.LATMGetValue();
    }
    mux.allStreamsSameTimeFraming = static_cast<u8>(reader_.GetBit());
    mux.numSubFrames = static_cast<u8>(reader_.GetVal(6));
    mux.numProgram = static_cast<u8>(reader_.GetVal(4));

    AudioSpecificConfig other;
    u16 previousObjectType = 0;
    // Both counts are coded minus one, hence the <=. Four bits of programs and three bits of
    // layers allow 16 * 8 = 128 streams; the ok() tests end the loops early on truncated data.
    for (int program = 0; program <= mux.numProgram && reader_.ok(); ++program) {
        mux.numLayer[static_cast<size_t>(program)] = static_cast<u8>(reader_.GetVal(3));
        for (int layer = 0; layer <= mux.numLayer[static_cast<size_t>(program)] && reader_.ok(); ++layer) {
            const int stream = mux.streamCount++;
            // Only the first stream's configuration is kept for output. The others share one
            // scratch copy, which also supplies the previous configuration when a stream sets
            // useSameConfig.
            AudioSpecificConfig &config = stream == 0 ? first : other;
            // The first stream has no useSameConfig bit, so the short-circuit must keep GetBit
            // from running for it; otherwise every later field would be read one bit late.
            const bool useSameConfig = stream != 0 && reader_.GetBit();
            if (!useSameConfig) {
                if (mux.audioMuxVersion == 0) {
                    ReadAudioSpecificConfig(&config);
                } else {
                    // Here the configuration's length in bits comes first, so extensions that are
                    // not parsed can be passed over: with 40 announced and 16 used, 24 are
                    // skipped. The comparison keeps the unsigned difference from wrapping.
                    const u32 ascLen = reader_.LATMGetValue();
                    const u32 used = static_cast<u32>(ReadAudioSpecificConfig(&config));
                    if (ascLen > used) reader_.SkipBits(ascLen - used);
                }
            }
            const u16 objectType = config.audioObjectType;
            const u8 frameLengthType = static_cast<u8>(reader_.GetVal(3));
            mux.frameLengthType[static_cast<size_t>(stream)] = frameLengthType;
            u8 latmBufferFullness = 0;
            u16 frameLength = 0;
            if (frameLengthType == 0) {
                latmBufferFullness = static_cast<u8>(reader_.GetVal(8));
                if (!mux.allStreamsSameTimeFraming && layer > 0 && (objectType == 6 || objectType == 20) &&
                    (previousObjectType == 8 || previousObjectType == 24))
                    reader_.GetVal(6);  // coreFrameOffset
            } else if (frameLengthType == 1) {
                frameLength = static_cast<u16>(reader_.GetVal(9));
            } else if (frameLengthType >= 3 && frameLengthType <= 5) {
                reader_.GetVal(6);  // CELP frame length table index
            } else if (frameLengthType >= 6) {
                reader_.GetBit();  // HVXC frame length table index
            }
            if (stream == 0) {
                mux.latmBufferFullness = latmBufferFullness;
                mux.frameLength = frameLength;
                other = first;  // a later stream's useSameConfig may refer to it
            }
            previousObjectType = objectType;
        }
    }

    if (reader_.GetBit()) {  // otherDataPresent
        if (mux.audioMuxVersion == 1) {
            mux.otherDataLenBits = reader_.LATMGetValue();
        } else {
            // Each round reads a continuation bit and eight value bits, high byte first: 1, 1, 0,
            // 44 gives 1 * 256 + 44 = 300.
            u32 escape = 1;
            while (escape && reader_.ok()) {
                escape = reader_.GetBit();
                mux.otherDataLenBits = (mux.otherDataLenBits << 8) + reader_.GetVal(8);
            }
        }
    }
    if (reader_.GetBit()) mux.crcCheckSum = static_cast<u8>(reader_.GetVal(8));  // crcCheckPresent
    if (!reader_.ok()) return false;

    // Reached only when the whole configuration was read within the frame, so these three members
    // change together.
    mux_ = mux;
    audioSpecificConfig_ = first;
    muxValid_ = true;
    return true;
}

// The value 31 is an escape to six more bits: 31 followed by 10 means type 42.
u16 AACConverter::readAudioObjectType() {
    const u16 objectType = static_cast<u16>(reader_.GetVal(5));
    return objectType == 31 ? static_cast<u16>(32 + reader_.GetVal(6)) : objectType;
}

void AACConverter::readSamplingFrequency(u8 *index, u64 *frequency) {
    *index = static_cast<u8>(reader_.GetVal(4));
    *frequency = *index == 15 ? reader_.GetVal(24) : samplingFrequencyOf(*index);
}

// Returns the number of bits read, which StreamMuxConfig compares with the announced length. Type
// 2 at 44100 Hz in stereo takes 5 + 4 + 4 bits and three flag bits, 16 in all.
int AACConverter::ReadAudioSpecificConfig(AudioSpecificConfig *config) {
    *config = AudioSpecificConfig();
    AudioBitStream *kept = AudioBitStream::CreateInit(config->config, sizeof config->config);
    // ProgramConfigElement measures its byte alignment from this position, so it must be set
    // before the first field is read.
    configStartBit_ = reader_.BitCount();

    config->audioObjectType = readAudioObjectType();
    readSamplingFrequency(&config->samplingFrequencyIndex, &config->samplingFrequency);
    config->channelConfiguration = static_cast<u8>(reader_.GetVal(4));
    // Explicit SBR signalling (5), and SBR with parametric stereo (29), which is signalled alike.
    if (config->audioObjectType == 5 || config->audioObjectType == 29) {
        // With SBR the first rate is that of the core coder and the second that of the extended
        // output. The object type is then read again, so audioObjectType ends up holding the core
        // type.
        config->extensionAudioObjectType = 5;
        config->sbrPresentFlag = 1;
        readSamplingFrequency(&config->extensionSamplingFrequencyIndex, &config->extensionSamplingFrequency);
        config->audioObjectType = readAudioObjectType();
        if (config->audioObjectType == 22) config->extensionChannelConfiguration = static_cast<u8>(reader_.GetVal(4));
    }
    if (isGeneralAudioType(config->audioObjectType)) GASpecificConfig(config);

    const int bitsRead = static_cast<int>(reader_.BitCount() - configStartBit_);
    // The kept copy is padded to a whole byte before its length is taken, and both happen before
    // the shared stream is released. The length is capped at the size of config->config.
    kept->SetByteAlign(0);
    config->configLength = static_cast<u8>(std::min<u32>(kept->BitCount() / 8, sizeof config->config));
    AudioBitStream::pAudioStreamTmp.reset();
    return bitsRead;
}

void AACConverter::GASpecificConfig(AudioSpecificConfig *config) {
    reader_.GetBit();                            // frameLengthFlag
    if (reader_.GetBit()) reader_.GetVal(14);   // dependsOnCoreCoder, coreCoderDelay
    const u32 extensionFlag = reader_.GetBit();
    // Channel configuration 0 means that the speaker layout is spelled out in the stream. It has
    // to be read here to reach the fields that follow.
    if (config->channelConfiguration == 0) ProgramConfigElement();
    const u16 objectType = config->audioObjectType;
    if (objectType == 6 || objectType == 20) reader_.GetVal(3);  // layerNr
    if (extensionFlag) {
        if (objectType == 22) {
            reader_.GetVal(5);   // numOfSubFrame
            reader_.GetVal(11);  // layer_length
        }
        if (objectType == 17 || objectType == 19 || objectType == 20 || objectType == 23)
            reader_.GetVal(3);  // the three resilience flags
        reader_.GetBit();       // extensionFlag3
    }
}

void AACConverter::ProgramConfigElement() {
    reader_.GetVal(4);  // element_instance_tag
    reader_.GetVal(2);  // object_type
    reader_.GetVal(4);  // sampling_frequency_index
    const u32 front = reader_.GetVal(4);
    const u32 side = reader_.GetVal(4);
    const u32 back = reader_.GetVal(4);
    const u32 lfe = reader_.GetVal(2);
    const u32 assocData = reader_.GetVal(3);
    const u32 validCc = reader_.GetVal(4);
    if (reader_.GetBit()) reader_.GetVal(4);  // mono_mixdown_element_number
    if (reader_.GetBit()) reader_.GetVal(4);  // stereo_mixdown_element_number
    if (reader_.GetBit()) reader_.GetVal(3);  // matrix_mixdown_idx, pseudo_surround_enable
    // Each of these elements takes five bits, a flag and a 4-bit tag, while the LFE and associated
    // data elements below have the tag alone.
    for (u32 i = 0; i < front + side + back + validCc; ++i) reader_.GetVal(5);
    for (u32 i = 0; i < lfe + assocData; ++i) reader_.GetVal(4);
    // byte_alignment() counts from the configuration's first bit, not from the frame's.
    const u32 misalignment = (reader_.BitCount() - configStartBit_) % 8;
    // If 67 bits have been read since the start, 3 are over and 5 are skipped. On a byte boundary
    // nothing may be skipped, or a whole byte would be lost.
    if (misalignment) reader_.GetVal(8 - misalignment);
    const u32 commentFieldBytes = reader_.GetVal(8);
    for (u32 i = 0; i < commentFieldBytes && reader_.ok(); ++i) reader_.GetVal(8);
}

// Appends one slot to slots_ in the order in which the payloads follow. Only type 0 yields a byte
// length; for the other types it stays -1, and payloadMux then refuses the frame.
bool AACConverter::readMuxSlotLength(u8 stream, const MuxConfig &mux) {
    const u8 frameLengthType = mux.frameLengthType[stream];
    i32 lengthBytes = -1;
    if (frameLengthType == 0) {
        // Bytes of 255 continue the sum; a run reaching the end of the frame is a broken frame.
        lengthBytes = 0;
        u32 value = 255;
        while (value == 255 && reader_.ok()) {
            // The bytes 255, 255, 10 add up to 520. A length of exactly 255 is sent as 255, 0.
            value = reader_.GetVal(8);
            lengthBytes += static_cast<i32>(value);
        }
    } else if (frameLengthType == 3 || frameLengthType == 5 || frameLengthType == 7) {
        reader_.GetVal(2);  // MuxSlotLengthCoded
    }
    // The chunk form can name the same stream repeatedly, so the number of slots is checked on its
    // own and not derived from the number of streams.
    if (slotCount_ >= kMaxStreams) return false;
    slots_[static_cast<size_t>(slotCount_++)] = PayloadSlot{stream, lengthBytes};
    return reader_.ok();
}

bool AACConverter::PayloadLengthInfo() {
    // The list describes a single sub-frame, so it starts empty on each call; payloadMux must run
    // before the next one.
    slotCount_ = 0;
    if (mux_.allStreamsSameTimeFraming) {
        for (int stream = 0; stream < mux_.streamCount; ++stream)
            if (!readMuxSlotLength(static_cast<u8>(stream), mux_)) return false;
        return true;
    }
    const u32 numChunk = reader_.GetVal(4);
    for (u32 chunk = 0; chunk <= numChunk; ++chunk) {
        const u32 streamIndx = reader_.GetVal(4);
        // The index comes from the stream and must be checked before it is used in
        // frameLengthType.
        if (static_cast<int>(streamIndx) >= mux_.streamCount) return false;
        if (!readMuxSlotLength(static_cast<u8>(streamIndx), mux_)) return false;
        if (mux_.frameLengthType[streamIndx] == 0) reader_.GetBit();  // AuEndFlag
    }
    return reader_.ok();
}

// PayloadMux(): the first stream's bytes go to payload, the other streams' are passed over.
bool AACConverter::payloadMux(u8 *payload, i32 *payloadLength) {
    i32 copied = 0;
    for (int i = 0; i < slotCount_; ++i) {
        const PayloadSlot &slot = slots_[static_cast<size_t>(i)];
        // The length is checked against the rest of the frame before a byte is written, which also
        // bounds what reaches payload. The 64-bit product cannot overflow.
        if (slot.lengthBytes < 0 || static_cast<u64>(slot.lengthBytes) * 8 > reader_.BitsLeft()) return false;
        if (slot.stream != 0) {
            reader_.SkipBits(static_cast<u64>(slot.lengthBytes) * 8);
            continue;
        }
        // Payload need not start on a byte boundary of the frame, so the bytes are assembled
        // through the bit reader and not copied as a block.
        for (i32 n = 0; n < slot.lengthBytes; ++n) payload[copied++] = static_cast<u8>(reader_.GetVal(8));
    }
    *payloadLength = copied;
    return reader_.ok();
}

// The fields add up to 56 bits, exactly the 7 header bytes, so buffer must hold at least that
// many. They describe the configuration last stored by StreamMuxConfig or ReadADTSHeader.
int AACConverter::WriteADTSHeader(u8 *buffer, i32 size, i32 payloadLength) {
    const AudioSpecificConfig &config = audioSpecificConfig_;
    AudioBitStream header;
    header.InitWriter(buffer, size);
    header.SetBits(0xFFF, 12);  // syncword
    header.SetBits(0, 1);       // ID
    header.SetBits(0, 2);       // layer
    header.SetBits(1, 1);       // protection_absent
    header.SetBits(adtsProfileOf(config.audioObjectType), 2);
    header.SetBits(config.samplingFrequencyIndex, 4);
    header.SetBits(0, 1);  // private_bit
    header.SetBits(config.channelConfiguration, 3);
    header.SetBits(0, 4);  // original_copy, home, copyright_identification_bit and _start
    // The length field counts the header too: 300 bytes of payload are written as 307.
    header.SetBits(static_cast<u32>(payloadLength + kAdtsHeaderBytes), 13);
    header.SetBits(0x7FF, 11);  // adts_buffer_fullness
    header.SetBits(0, 2);       // number_of_raw_data_blocks_in_frame
    return kAdtsHeaderBytes;
}

int AACConverter::WriteADTSPacket(u8 *buffer, i32 size, const u8 *payload, i32 payloadLength) {
    // Returns 0 and writes nothing when the packet does not fit the buffer or the payload limit.
    // Subtracting from size avoids the overflow that adding to a huge payloadLength could cause.
    if (payloadLength < 0 || payloadLength > kAdtsMaxPayloadBytes || payloadLength > size - kAdtsHeaderBytes)
        return 0;
    WriteADTSHeader(buffer, size, payloadLength);
    if (payloadLength > 0) std::memcpy(buffer + kAdtsHeaderBytes, payload, static_cast<size_t>(payloadLength));
    return payloadLength + kAdtsHeaderBytes;
}

// Returns the offset of the first credible ADTS header, or -1, and on success replaces
// audioSpecificConfig_. This happens even if the frame itself is not yet complete in the data.
int AACConverter::ReadADTSHeader(const u8 *data, i32 length, i32 *frameLength) {
    if (!data || length < 7) return -1;
    const zeb::ByteReader bytes(data, static_cast<size_t>(length));
    for (i32 i = 0; i < length - 6; ++i) {
        if (!isAdtsSync(bytes, i)) continue;
        const i32 frameBytes = adtsFrameLength(bytes, i);
        const i32 headerBytes = adtsHeaderLength(bytes, i);
        if (frameBytes <= headerBytes) continue;
        const i32 end = i + frameBytes;
        // A following sync is demanded only when seven bytes are there to hold the next header;
        // otherwise the frame is accepted unconfirmed.
        if (end <= length - 7 && !isAdtsSync(bytes, end)) continue;
        const u8 profile = bytes.peek(i + 2) >> 6;
        const u8 index = (bytes.peek(i + 2) >> 2) & 0x0F;
        const u8 channels = static_cast<u8>(((bytes.peek(i + 2) & 0x01) << 2) | (bytes.peek(i + 3) >> 6));
        if (index >= 13 || channels == 0) continue;

        AudioSpecificConfig config;
        // The reverse of adtsProfileOf for types 1 to 4: profile 1 becomes type 2.
        config.audioObjectType = static_cast<u16>(profile + 1);
        config.samplingFrequencyIndex = index;
        config.samplingFrequency = samplingFrequencyOf(index);
        config.channelConfiguration = channels;
        AudioBitStream kept;
        kept.InitWriter(config.config, sizeof config.config);
        // Builds the equivalent AudioSpecificConfig: 13 bits padded with three zeros to two bytes.
        // Type 2, index 4 and two channels give 12 10 in hex; the zeros stand for the three
        // GASpecificConfig flags.
        kept.SetBits(config.audioObjectType, 5);
        kept.SetBits(index, 4);
        kept.SetBits(channels, 4);
        kept.SetByteAlign(0);
        config.configLength = 2;
        audioSpecificConfig_ = config;
        *frameLength = frameBytes;
        return i;
    }
    return -1;
}

// Follows the return rule of ReadLATMPacket: bytes to drop, with payloadLength 0 when no whole
// frame was found. payload receives the frame without its header and can need up to 8184 bytes.
int AACConverter::ReadADTSPacket(const u8 *data, i32 length, u8 *payload, i32 *payloadLength) {
    *payloadLength = 0;
    i32 frameBytes = 0;
    const int offset = ReadADTSHeader(data, length, &frameBytes);
    // The last position tested is seven bytes before the end, so these bytes stay with the caller
    // and are tested again with more data.
    if (offset < 0) return std::max(length - kAdtsHeaderBytes, 0);
    if (frameBytes > length - offset) return offset;
    zeb::ByteReader frame(data + offset, static_cast<size_t>(frameBytes));
    const i32 headerBytes = adtsHeaderLength(frame, 0);
    // With a CRC the header is 9 bytes, so the two CRC bytes are passed over as well and do not
    // reach payload.
    frame.skip(static_cast<size_t>(headerBytes));
    const i32 bytes = frameBytes - headerBytes;
    frame.copy(payload, static_cast<size_t>(bytes));
    *payloadLength = bytes;
    return offset + frameBytes;
}

// True only when a frame starts at the very first byte, unlike ReadLATMData, which accepts one
// further in. A header found later gives false but has still replaced audioSpecificConfig_.
bool AACConverter::ReadADTSData(const u8 *data, i32 length) {
    i32 frameBytes = 0;
    return ReadADTSHeader(data, length, &frameBytes) == 0;
}
