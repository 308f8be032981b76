#pragma once
// The system audio service the playback engine was written against: the audio file stream parser
// (finds frames of MPEG audio, ADTS, AC-3 and E-AC-3 in a byte stream and hands them over as
// packets) and the audio queue (decodes packets, or takes 16-bit PCM, and plays them, returning
// each buffer through its output callback once its last sample went to the output; its sample
// time is the audio clock). Calls, records and ids are those the engine uses; every call returns
// 0 or one of the error codes below.
//
// Output is chosen by ZEB_AUDIO_OUTPUT: unset, ALSA's "default" device, or the null sink (real-time
// pacing, no sound) when no device opens; "alsa:<device>"; "null"; "capture:<dir>", the null sink
// that also writes a WAV per queue and a timing log (queue-NNN.wav, queue-NNN.log: a line per
// period, "<steady-clock µs when it starts playing> <its first WAV frame> <play rate>").

#include <stddef.h>

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef i32 OSStatus;
typedef u32 AudioFileStreamPropertyID;
typedef u32 AudioFileStreamParseFlags;
typedef u32 AudioFileStreamPropertyFlags;
typedef u32 AudioFileTypeID;
typedef u32 AudioFormatID;
typedef u32 AudioQueuePropertyID;
typedef u32 AudioQueueParameterID;
typedef float AudioQueueParameterValue;

typedef struct AudioFileStream *AudioFileStreamID;
typedef struct AudioQueue *AudioQueueRef;
typedef struct AudioQueueTimeline *AudioQueueTimelineRef;

#define ZEB_FOUR_CC(a, b, c, d) (((u32)(a) << 24) | ((u32)(b) << 16) | ((u32)(c) << 8) | (u32)(d))

// Stream description (40 bytes).
typedef struct {
    double mSampleRate;
    AudioFormatID mFormatID;
    u32 mFormatFlags;
    u32 mBytesPerPacket;   // 0 for compressed formats
    u32 mFramesPerPacket;  // samples per channel a packet decodes to
    u32 mBytesPerFrame;
    u32 mChannelsPerFrame;
    u32 mBitsPerChannel;
    u32 mReserved;
} AudioStreamBasicDescription;

// Packet description (16 bytes): where a packet lies in the data it comes with.
typedef struct {
    i64 mStartOffset;
    u32 mVariableFramesInPacket;
    u32 mDataByteSize;
} AudioStreamPacketDescription;

typedef struct {
    u32 mAudioDataBytesCapacity;
    void *mAudioData;
    u32 mAudioDataByteSize;
    void *mUserData;
    u32 mPacketDescriptionCapacity;
    AudioStreamPacketDescription *mPacketDescriptions;
    u32 mPacketDescriptionCount;
} AudioQueueBuffer;
typedef AudioQueueBuffer *AudioQueueBufferRef;

typedef struct {
    double mSampleTime;  // source frames heard since the start, at the description's rate
    u64 mHostTime;       // steady clock, ns
    double mRateScalar;
    u64 mWordClockTime;
    u32 mFlags;
    u32 mReserved;
} AudioTimeStamp;

enum {
    kAudioTimeStampSampleTimeValid = 1u << 0,
    kAudioTimeStampHostTimeValid = 1u << 1,
};

// Formats.
enum {
    kAudioFormatLinearPCM = ZEB_FOUR_CC('l', 'p', 'c', 'm'),
    kAudioFormatMPEGLayer1 = ZEB_FOUR_CC('.', 'm', 'p', '1'),
    kAudioFormatMPEGLayer2 = ZEB_FOUR_CC('.', 'm', 'p', '2'),
    kAudioFormatMPEGLayer3 = ZEB_FOUR_CC('.', 'm', 'p', '3'),
    kAudioFormatMPEG4AAC = ZEB_FOUR_CC('a', 'a', 'c', ' '),
    kAudioFormatMPEG4AAC_HE = ZEB_FOUR_CC('a', 'a', 'c', 'h'),
    kAudioFormatAC3 = ZEB_FOUR_CC('a', 'c', '-', '3'),
    kAudioFormatEnhancedAC3 = ZEB_FOUR_CC('e', 'c', '-', '3'),
};
enum {
    kLinearPCMFormatFlagIsSignedInteger = 1u << 2,
    kLinearPCMFormatFlagIsPacked = 1u << 3,
};

// File stream properties.
enum {
    kAudioFileStreamProperty_ReadyToProducePackets = ZEB_FOUR_CC('r', 'e', 'd', 'y'),
    kAudioFileStreamProperty_DataFormat = ZEB_FOUR_CC('d', 'f', 'm', 't'),
    kAudioFileStreamProperty_MagicCookieData = ZEB_FOUR_CC('m', 'g', 'i', 'c'),
};

// Queue properties and parameters.
enum {
    kAudioQueueProperty_IsRunning = ZEB_FOUR_CC('a', 'q', 'r', 'n'),            // u32, read only
    kAudioQueueProperty_MagicCookie = ZEB_FOUR_CC('a', 'q', 'm', 'c'),          // bytes
    kAudioQueueProperty_EnableTimePitch = ZEB_FOUR_CC('q', '_', 't', 'p'),      // u32
    kAudioQueueProperty_TimePitchAlgorithm = ZEB_FOUR_CC('q', 't', 'p', 'a'),   // u32
    kAudioQueueProperty_TimePitchBypass = ZEB_FOUR_CC('q', 't', 'p', 'b'),      // u32
    kAudioQueueTimePitchAlgorithm_Spectral = ZEB_FOUR_CC('s', 'p', 'e', 'c'),
};
enum {
    kAudioQueueParam_Volume = 1,    // 0 to 1, a gain on the samples
    kAudioQueueParam_PlayRate = 2,  // 0.5 to 2, libavfilter's atempo unless bypassed at 1.0
};

// Errors.
enum {
    kAudioFileStreamError_UnsupportedProperty = ZEB_FOUR_CC('p', 't', 'y', '?'),
    kAudioFileStreamError_BadPropertySize = ZEB_FOUR_CC('!', 's', 'i', 'z'),
    kAudioFileStreamError_ValueUnknown = ZEB_FOUR_CC('u', 'n', 'k', '?'),
    kAudioFileStreamError_InvalidParameter = ZEB_FOUR_CC('p', 'r', 'm', '?'),
    kAudioQueueErr_InvalidParameter = ZEB_FOUR_CC('q', 'p', 'r', '?'),
    kAudioQueueErr_InvalidBuffer = ZEB_FOUR_CC('q', 'b', 'f', '?'),
    kAudioQueueErr_BufferEmpty = ZEB_FOUR_CC('q', 'b', 'e', '?'),
    kAudioQueueErr_InvalidRunState = ZEB_FOUR_CC('q', 'r', 's', '?'),
    kAudioQueueErr_InvalidProperty = ZEB_FOUR_CC('q', 'p', 't', '?'),
    kAudioQueueErr_InvalidPropertySize = ZEB_FOUR_CC('q', 's', 'z', '?'),
    kAudioQueueErr_InvalidPropertyValue = ZEB_FOUR_CC('q', 'v', 'l', '?'),
    kAudioQueueErr_CodecNotFound = ZEB_FOUR_CC('q', 'c', 'd', '?'),
    kAudioQueueErr_OutOfMemory = ZEB_FOUR_CC('q', 'm', 'm', '?'),
};

typedef void (*AudioFileStream_PropertyListenerProc)(void *clientData, AudioFileStreamID stream,
                                                     AudioFileStreamPropertyID property,
                                                     AudioFileStreamPropertyFlags *flags);
typedef void (*AudioFileStream_PacketsProc)(void *clientData, u32 numberBytes, u32 numberPackets,
                                            const void *inputData,
                                            AudioStreamPacketDescription *packetDescriptions);
typedef void (*AudioQueueOutputCallback)(void *userData, AudioQueueRef queue, AudioQueueBufferRef buffer);
typedef void (*AudioQueuePropertyListenerProc)(void *userData, AudioQueueRef queue, AudioQueuePropertyID property);

// The run-loop arguments of AudioQueueNewOutput are accepted and not used: callbacks run on the
// queue's own thread.
extern const void *const kCFRunLoopCommonModes;

// File stream. The listener and the packets callback run during AudioFileStreamParseBytes, on the
// caller's thread: ReadyToProducePackets (with DataFormat and, for AAC, MagicCookieData readable)
// before the first packets; then every whole frame (an E-AC-3 frame with its dependent substreams)
// as one packet, a frame being handed over once the header after it confirms it.
OSStatus AudioFileStreamOpen(void *clientData, AudioFileStream_PropertyListenerProc listener,
                             AudioFileStream_PacketsProc packets, AudioFileTypeID typeHint,
                             AudioFileStreamID *outStream);
OSStatus AudioFileStreamParseBytes(AudioFileStreamID stream, u32 dataByteSize, const void *data,
                                   AudioFileStreamParseFlags flags);
OSStatus AudioFileStreamGetPropertyInfo(AudioFileStreamID stream, AudioFileStreamPropertyID property,
                                        u32 *outDataSize, int *outWritable);
OSStatus AudioFileStreamGetProperty(AudioFileStreamID stream, AudioFileStreamPropertyID property,
                                    u32 *ioDataSize, void *outData);
OSStatus AudioFileStreamClose(AudioFileStreamID stream);

// Queue.
OSStatus AudioQueueNewOutput(const AudioStreamBasicDescription *format, AudioQueueOutputCallback callback,
                             void *userData, const void *runLoop, const void *runLoopMode, u32 flags,
                             AudioQueueRef *outQueue);
OSStatus AudioQueueAllocateBuffer(AudioQueueRef queue, u32 bytes, AudioQueueBufferRef *outBuffer);
OSStatus AudioQueueFreeBuffer(AudioQueueRef queue, AudioQueueBufferRef buffer);
OSStatus AudioQueueEnqueueBuffer(AudioQueueRef queue, AudioQueueBufferRef buffer, u32 numPacketDescs,
                                 const AudioStreamPacketDescription *packetDescs);
OSStatus AudioQueuePrime(AudioQueueRef queue, u32 framesToPrepare, u32 *outFramesPrepared);
OSStatus AudioQueueStart(AudioQueueRef queue, const AudioTimeStamp *startTime);
OSStatus AudioQueueFlush(AudioQueueRef queue);
OSStatus AudioQueueStop(AudioQueueRef queue, int immediate);
OSStatus AudioQueueDispose(AudioQueueRef queue, int immediate);
OSStatus AudioQueueSetProperty(AudioQueueRef queue, AudioQueuePropertyID property, const void *data, u32 size);
OSStatus AudioQueueGetProperty(AudioQueueRef queue, AudioQueuePropertyID property, void *outData, u32 *ioSize);
OSStatus AudioQueueSetParameter(AudioQueueRef queue, AudioQueueParameterID parameter, AudioQueueParameterValue value);
OSStatus AudioQueueGetParameter(AudioQueueRef queue, AudioQueueParameterID parameter, AudioQueueParameterValue *outValue);
OSStatus AudioQueueAddPropertyListener(AudioQueueRef queue, AudioQueuePropertyID property,
                                       AudioQueuePropertyListenerProc proc, void *userData);
OSStatus AudioQueueCreateTimeline(AudioQueueRef queue, AudioQueueTimelineRef *outTimeline);
OSStatus AudioQueueDisposeTimeline(AudioQueueRef queue, AudioQueueTimelineRef timeline);
// The sample time of what was heard; kAudioQueueErr_InvalidRunState before the start.
OSStatus AudioQueueGetCurrentTime(AudioQueueRef queue, AudioQueueTimelineRef timeline, AudioTimeStamp *outTime,
                                  int *outDiscontinuity);

#ifdef __cplusplus
}

static_assert(sizeof(AudioStreamBasicDescription) == 40, "stream description is 40 bytes");
static_assert(offsetof(AudioStreamBasicDescription, mFormatID) == 8, "stream description layout");
static_assert(offsetof(AudioStreamBasicDescription, mFramesPerPacket) == 20, "stream description layout");
static_assert(offsetof(AudioStreamBasicDescription, mReserved) == 36, "stream description layout");
static_assert(sizeof(AudioStreamPacketDescription) == 16, "packet description is 16 bytes");
static_assert(offsetof(AudioStreamPacketDescription, mDataByteSize) == 12, "packet description layout");
#endif
