// The audio queue: a thread per queue takes the enqueued buffers in order, decodes their packets to
// 16-bit stereo (or takes 16-bit PCM as it is), applies the volume and the play rate, writes the
// samples to its sink period by period and returns each buffer once its last sample went there.
//
// Locks: `mutex` (buffers, queue of enqueued buffers, run state) is never held while `clockMutex`
// (sink, sample-time markers) is taken, nor during a callback.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_frame_header.h"
#include "audio_sink.h"
#include "audio_toolbox.h"
#include "stereo_decoder.h"
#include "tempo.h"

namespace {

// Samples go to the sink in periods of 10 ms: the stop latency and the capture log's grain.
constexpr unsigned kPeriodsPerSecond = 100;

// The client sees only the header, and AudioQueue::find maps its address back to this object. The
// queue holds each Buffer through a unique_ptr, so growing the list doesn't move the header.
struct Buffer {
    AudioQueueBuffer header{};  // first: callers hold its address
    std::vector<uint8_t> data;
    std::vector<AudioStreamPacketDescription> descriptions;  // copied at enqueue
};

// Sink frames written up to a point and the source frames they came from.
struct Marker {
    // Both are running totals over the life of the queue, not the sizes of one period.
    uint64_t sinkFrames;
    double sourceFrames;
};

// AV_CODEC_ID_NONE makes AudioQueueNewOutput refuse the format. Linear PCM ends there too, which
// is why isPcm is asked first.
AVCodecID codecOf(AudioFormatID format) {
    switch (format) {
        case kAudioFormatMPEGLayer1: return AV_CODEC_ID_MP1;
        case kAudioFormatMPEGLayer2: return AV_CODEC_ID_MP2;
        case kAudioFormatMPEGLayer3: return AV_CODEC_ID_MP3;
        case kAudioFormatMPEG4AAC:
        case kAudioFormatMPEG4AAC_HE: return AV_CODEC_ID_AAC;
        case kAudioFormatAC3: return AV_CODEC_ID_AC3;
        case kAudioFormatEnhancedAC3: return AV_CODEC_ID_EAC3;
        default: return AV_CODEC_ID_NONE;
    }
}

// Requires packed frames of signed 16-bit samples: 2 bytes per channel, so 4 for stereo, leaves no
// room for padding. The lower channel limit also keeps decode() and play() from dividing by zero.
bool isPcm(const AudioStreamBasicDescription &f) {
    return f.mFormatID == kAudioFormatLinearPCM && f.mBitsPerChannel == 16 && f.mChannelsPerFrame >= 1 &&
           f.mChannelsPerFrame <= 8 && f.mBytesPerFrame == 2 * f.mChannelsPerFrame &&
           (f.mFormatFlags & kLinearPCMFormatFlagIsSignedInteger);
}

}  // namespace

// Has no clock of its own: it is a handle that AudioQueueGetCurrentTime compares with the queue's,
// while the time comes from AudioQueue::sampleTime.
struct AudioQueueTimeline {
    AudioQueueRef queue;
};

struct AudioQueue {
    AudioStreamBasicDescription format{};
    AudioQueueOutputCallback callback = nullptr;
    void *user = nullptr;

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::unique_ptr<Buffer>> buffers;
    // Points into `buffers`. A buffer found here is refused by both AudioQueueFreeBuffer and
    // AudioQueueEnqueueBuffer.
    std::deque<Buffer *> queued;
    std::vector<std::pair<AudioQueuePropertyListenerProc, void *>> runningListeners;
    std::vector<uint8_t> cookie;
    // `running` is what clients read and listeners are told about; `stopping` is the order to the
    // thread. stop() leaves `stopping` set until the next AudioQueueStart clears it.
    bool running = false;
    bool stopping = false;
    std::thread thread;
    std::unique_ptr<AudioQueueTimeline> timeline;

    // Atomic, so the setters need no lock. The thread loads these once per buffer, so a change
    // applies from the next buffer it decodes.
    std::atomic<float> volume{1.0f};
    std::atomic<float> rate{1.0f};
    // Starts true, so a play rate other than 1 has no effect until the client sets
    // kAudioQueueProperty_TimePitchBypass to 0.
    std::atomic<bool> bypass{true};

    std::mutex clockMutex;
    std::unique_ptr<zeb::audio::AudioSink> sink;
    uint64_t deadSinkFrames = 0;  // written to sinks that failed: all taken as heard
    uint64_t sinkFrames = 0;
    double sourceFrames = 0;
    // In rising order of sinkFrames; sampleTime drops from the front those the listener has
    // passed.
    std::deque<Marker> markers;

    // Queue thread only.
    zeb::av::StereoDecoder decoder;
    zeb::audio::Tempo tempo;
    std::vector<int16_t> decoded, tempoOut;
    double sourceCarry = 0;  // source frames of a play that wrote nothing, added to the next
    double tempoHeld = 0;    // source frames put into the tempo filter whose samples it still holds

    // Compares addresses without reading through `ref`, so null or a pointer from another queue
    // just gives null. The caller holds `mutex`.
    Buffer *find(AudioQueueBufferRef ref) {
        for (auto &b : buffers)
            if (&b->header == ref) return b.get();
        return nullptr;
    }

    // The list is copied under the lock and the listeners run after its release, so a listener may
    // call AudioQueueGetProperty or add another listener without a deadlock. The caller must not
    // hold `mutex`.
    void notifyRunning() {
        std::vector<std::pair<AudioQueuePropertyListenerProc, void *>> listeners;
        {
            std::lock_guard<std::mutex> lock(mutex);
            listeners = runningListeners;
        }
        for (auto &l : listeners) l.first(l.second, this, kAudioQueueProperty_IsRunning);
    }

    // Turns the frames heard into source frames on a straight line between the two markers around
    // them. With markers (480, 480) and (960, 1440), 720 heard frames give 480 + 960 * 240 / 480 =
    // 960.
    double sampleTime() {
        std::lock_guard<std::mutex> lock(clockMutex);
        const uint64_t heard = deadSinkFrames + (sink ? sink->framesHeard() : 0);
        while (markers.size() > 1 && markers[1].sinkFrames <= heard) markers.pop_front();
        if (markers.empty()) return 0;
        const Marker &a = markers[0];
        // A single marker left means that everything written has been heard: the time then stands
        // at the last source frame instead of running on.
        if (heard <= a.sinkFrames || markers.size() == 1) return a.sourceFrames;
        const Marker &b = markers[1];
        return a.sourceFrames + (b.sourceFrames - a.sourceFrames) * static_cast<double>(heard - a.sinkFrames) /
                                    static_cast<double>(b.sinkFrames - a.sinkFrames);
    }

    // A packet the decoder refuses (a reception error hit it) plays as silence of its length: left
    // out, it would put the sound after it, and the sample time, a packet ahead of the stream's times.
    void decodePacket(const uint8_t *data, size_t size) {
        const size_t before = decoded.size();
        const unsigned rate = static_cast<unsigned>(decoder.sampleRate());
        // A packet that is accepted but gives no samples yet gets no silence. While the decoder
        // reports no rate, the length of the silence can't be worked out, so a refused packet adds
        // nothing.
        if (decoder.decode(data, size, decoded) || decoded.size() > before || rate == 0) return;
        // The packet's own header is asked first, then the stream description, and the length is
        // scaled to the decoded rate. A frame of 1024 samples at 24000 Hz, decoded at 48000 Hz,
        // becomes 2048 frames or 4096 zero samples. If neither source helps, nothing is added.
        zeb::av::FrameHeader header;
        double frames = 0;
        if (zeb::av::parseFrameHeader(data, size, header) && header.sampleRate > 0)
            frames = static_cast<double>(header.samples) * rate / header.sampleRate;
        else if (format.mSampleRate > 0)
            frames = format.mFramesPerPacket * rate / format.mSampleRate;
        decoded.resize(before + 2 * static_cast<size_t>(std::lround(frames)), 0);
    }

    // Decodes a buffer into `decoded`; returns the source frames it holds and sets the sample rate.
    double decode(Buffer &b, unsigned &sampleRate, unsigned &channels) {
        decoded.clear();
        // The client can still write to the header after the enqueue check, so the size is limited
        // to the capacity once more.
        const uint32_t bytes = std::min<uint32_t>(b.header.mAudioDataByteSize, b.header.mAudioDataBytesCapacity);
        if (isPcm(format)) {
            channels = format.mChannelsPerFrame;
            sampleRate = static_cast<unsigned>(format.mSampleRate);
            // An incomplete frame at the end is dropped: 1026 bytes of stereo give 256 frames, and
            // the last 2 bytes aren't played.
            const size_t frames = bytes / format.mBytesPerFrame;
            const auto *pcm = reinterpret_cast<const int16_t *>(b.data.data());
            decoded.assign(pcm, pcm + frames * channels);
            return static_cast<double>(frames);
        }
        channels = 2;
        // Opened with the first compressed buffer, not with the queue, so that a cookie set in
        // between is used. Once the decoder is open, a new cookie isn't passed to it.
        if (!decoder.isOpen()) {
            std::vector<uint8_t> extradata;
            {
                std::lock_guard<std::mutex> lock(mutex);
                extradata = cookie;
            }
            // On failure sampleRate stays 0: run() then plays nothing, still returns the buffer,
            // and the next buffer tries to open the decoder again.
            if (!decoder.open(codecOf(format.mFormatID), extradata.data(), extradata.size())) return 0;
        }
        // Without descriptions the whole buffer counts as one packet.
        if (b.descriptions.empty()) {
            decodePacket(b.data.data(), bytes);
        } else {
            for (const AudioStreamPacketDescription &d : b.descriptions) {
                // A description reaching outside the buffer's bytes is skipped and the others
                // still play. The start is tested before the subtraction, which would wrap for a
                // start beyond the end. Of 1000 bytes, start 900 with size 100 passes and size 101
                // doesn't.
                if (d.mStartOffset < 0 || d.mDataByteSize == 0 || static_cast<uint64_t>(d.mStartOffset) > bytes ||
                    d.mDataByteSize > bytes - static_cast<uint64_t>(d.mStartOffset))
                    continue;
                decodePacket(b.data.data() + d.mStartOffset, d.mDataByteSize);
            }
        }
        sampleRate = static_cast<unsigned>(decoder.sampleRate());
        // A known rate with nothing decoded still leads run() into play(), with zero frames; a
        // rate of 0 makes it skip playback.
        if (sampleRate == 0 || decoded.empty()) return 0;
        const double frames = static_cast<double>(decoded.size() / 2);
        // Source frames at the description's rate (HE-AAC decodes to twice its core rate).
        return format.mSampleRate > 0 ? frames * format.mSampleRate / sampleRate : frames;
    }

    // Runs before the tempo filter, so samples the filter holds back keep the volume they went in
    // with.
    void applyVolume(std::vector<int16_t> &samples) {
        const float gain = volume.load();
        if (gain == 1.0f) return;
        for (int16_t &s : samples)
            s = static_cast<int16_t>(std::clamp(std::lrint(s * gain), -32768L, 32767L));
    }

    // Writes the samples period by period; false when a stop came in between.
    bool play(const std::vector<int16_t> &samples, unsigned sampleRate, unsigned channels, double source,
              double playRate) {
        const size_t frames = samples.size() / channels;
        {
            // The sink can't be opened earlier, as a compressed stream's rate is known only after
            // decoding.
            std::lock_guard<std::mutex> lock(clockMutex);
            if (!sink) sink = zeb::audio::openSink(sampleRate, channels);
        }
        if (frames == 0) {
            // Keeps the clock whole: if a buffer of 1152 source frames yields no output, the next
            // play that does write covers those 1152 as well.
            sourceCarry += source;
            return true;
        }
        source += sourceCarry;
        sourceCarry = 0;
        // 480 frames at 48000 Hz; the last period of a buffer may be shorter. The minimum of 1
        // keeps the loop moving at rates below 100 Hz.
        const size_t period = std::max<size_t>(1, sampleRate / kPeriodsPerSecond);
        for (size_t at = 0; at < frames; at += period) {
            {
                // Asked before each period, so a stop takes effect between two writes and not only
                // at the buffer's end.
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) return false;
            }
            const size_t n = std::min(period, frames - at);
            zeb::audio::AudioSink *out;
            {
                // The period is marked before it goes to the sink: a thread held back after the
                // write would otherwise leave the frames the sink plays without a source time.
                std::lock_guard<std::mutex> lock(clockMutex);
                // The pointer stays valid after the unlock because only this thread replaces the
                // sink. Holding `clockMutex` through the write would keep sampleTime waiting as
                // long as the write takes.
                out = sink.get();
                // The starting point (0, 0), without which the first period would have no left end
                // to interpolate from.
                if (markers.empty()) markers.push_back({sinkFrames, sourceFrames});
                sinkFrames += n;
                // The source frames are spread evenly over the output: with 2048 source frames
                // bent into 1024, a period of 480 advances the source by 960.
                sourceFrames += source * static_cast<double>(n) / static_cast<double>(frames);
                markers.push_back({sinkFrames, sourceFrames});
            }
            if (!out->write(&samples[at * channels], n, playRate)) {
                // The device went away: the rest plays on the null sink, the clock goes on.
                std::unique_ptr<zeb::audio::AudioSink> fallback = zeb::audio::openNullSink(sampleRate, channels);
                zeb::audio::AudioSink *null = fallback.get();
                {
                    std::lock_guard<std::mutex> lock(clockMutex);
                    // The failed period is written again to the new sink, so it isn't counted as
                    // heard here. With sinkFrames at 4800 and n at 480, the old sink stands for
                    // 4320 and the null sink's own count is added to that.
                    deadSinkFrames = sinkFrames - n;
                    sink = std::move(fallback);
                }
                null->write(&samples[at * channels], n, playRate);
            }
        }
        return true;
    }

    // The queue thread's body. Each turn takes one buffer through decoding, volume, tempo and
    // play(), then returns it by callback; the loop ends only on a stop.
    void run() {
        for (;;) {
            Buffer *b;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return stopping || !queued.empty(); });
                // A stop goes before waiting buffers: they are neither played nor returned by
                // callback.
                if (stopping) return;
                // Only looked at here: the buffer stays in the queue while it plays and is popped
                // just before its callback.
                b = queued.front();
            }
            unsigned sampleRate = 0, channels = 2;
            double source = decode(*b, sampleRate, channels);
            bool playing = true;
            if (sampleRate > 0) {
                applyVolume(decoded);
                const float r = rate.load();
                // A rate within a millionth of 1 counts as normal speed, so the samples skip the
                // filter.
                const bool bent = !bypass.load() && std::fabs(r - 1.0f) > 1e-6f;
                if (bent) {
                    tempoOut.clear();
                    const size_t frames = decoded.size() / channels;
                    // If the filter refuses the samples, they play unbent at rate 1 and tempoHeld
                    // stays as it was.
                    if (tempo.process(decoded.data(), frames, sampleRate, channels, r, tempoOut)) {
                        // The filter keeps samples back: what comes out plays older input than the
                        // buffer just put in; counted as that buffer the clock ran ahead of the
                        // sound by 50 ms.
                        tempoHeld += source;
                        // Scales the filter's input frames to source frames: if 2048 input frames
                        // stand for 1024 source frames, 1536 played count as 768. The minimum
                        // keeps the clock from being credited with more than went into the filter,
                        // and an empty buffer avoids the division.
                        const double out =
                            std::min(tempoHeld, frames ? tempo.takeInputPlayed() * source / static_cast<double>(frames) : 0);
                        tempoHeld -= out;
                        playing = play(tempoOut, sampleRate, channels, out, r);
                    } else {
                        playing = play(decoded, sampleRate, channels, source, 1.0);
                    }
                } else {
                    // What the filter still holds plays at the rate it was bent to, before this buffer.
                    tempoOut.clear();
                    const double heldRate = tempo.tempo();
                    const double held = tempoHeld;
                    tempoHeld = 0;
                    // If nothing comes out, the held source frames are added to this buffer's, so
                    // the clock doesn't lose them.
                    if (tempo.flush(tempoOut))
                        playing = play(tempoOut, sampleRate, channels, held, heldRate);
                    else
                        source += held;
                    tempo.takeInputPlayed();  // the held frames stand for it
                    if (playing) playing = play(decoded, sampleRate, channels, source, 1.0);
                }
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                // stop() has already emptied the queue, and pop_front on an empty deque is
                // undefined. The interrupted buffer gets no callback.
                if (!playing || stopping) return;
                queued.pop_front();
            }
            // No lock is held here, so the callback may enqueue this same buffer again or stop the
            // queue.
            callback(user, this, &b->header);
        }
    }

    // Drops the waiting buffers and ends the thread. The clock totals and markers stay, so the
    // sample time goes on from there after another start.
    void stop() {
        std::thread worker;
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            running = false;
            queued.clear();
            // Moved out under the lock, so a second stop finds nothing to join. The join itself
            // must come after the unlock, since the thread needs `mutex` to see `stopping`.
            worker = std::move(thread);
        }
        wake.notify_all();
        if (worker.joinable()) {
            if (worker.get_id() == std::this_thread::get_id())
                worker.detach();  // stopped from its own callback: it ends after the callback returns
            else
                worker.join();
        }
    }
};

extern "C" {

// PCM in a layout isPcm rejects, such as 24-bit, has no codec either and gets
// kAudioQueueErr_CodecNotFound. A compressed format may leave its sample rate at 0, because the
// decoder reports one; PCM has no other source for it. The caller owns the queue until
// AudioQueueDispose, and no thread exists before AudioQueueStart.
OSStatus AudioQueueNewOutput(const AudioStreamBasicDescription *format, AudioQueueOutputCallback callback,
                             void *userData, const void *, const void *, u32, AudioQueueRef *outQueue) {
    if (!format || !callback || !outQueue) return kAudioQueueErr_InvalidParameter;
    if (!isPcm(*format) && codecOf(format->mFormatID) == AV_CODEC_ID_NONE) return kAudioQueueErr_CodecNotFound;
    if (isPcm(*format) && format->mSampleRate <= 0) return kAudioQueueErr_InvalidParameter;
    auto queue = std::make_unique<AudioQueue>();
    queue->format = *format;
    queue->callback = callback;
    queue->user = userData;
    *outQueue = queue.release();
    return 0;
}

OSStatus AudioQueueAllocateBuffer(AudioQueueRef queue, u32 bytes, AudioQueueBufferRef *outBuffer) {
    if (!queue || !outBuffer || bytes == 0) return kAudioQueueErr_InvalidParameter;
    auto b = std::make_unique<Buffer>();
    // Not resized afterwards, so mAudioData stays valid for as long as the buffer exists.
    b->data.assign(bytes, 0);
    b->header.mAudioDataBytesCapacity = bytes;
    b->header.mAudioData = b->data.data();
    *outBuffer = &b->header;
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->buffers.push_back(std::move(b));
    return 0;
}

OSStatus AudioQueueFreeBuffer(AudioQueueRef queue, AudioQueueBufferRef buffer) {
    if (!queue) return kAudioQueueErr_InvalidParameter;
    std::lock_guard<std::mutex> lock(queue->mutex);
    Buffer *b = queue->find(buffer);
    // An enqueued buffer can't be freed, since the queue keeps a plain pointer to it.
    if (!b || std::find(queue->queued.begin(), queue->queued.end(), b) != queue->queued.end())
        return kAudioQueueErr_InvalidBuffer;
    queue->buffers.erase(std::find_if(queue->buffers.begin(), queue->buffers.end(),
                                      [b](const std::unique_ptr<Buffer> &p) { return p.get() == b; }));
    return 0;
}

OSStatus AudioQueueEnqueueBuffer(AudioQueueRef queue, AudioQueueBufferRef buffer, u32 numPacketDescs,
                                 const AudioStreamPacketDescription *packetDescs) {
    if (!queue) return kAudioQueueErr_InvalidParameter;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        Buffer *b = queue->find(buffer);
        if (!b || std::find(queue->queued.begin(), queue->queued.end(), b) != queue->queued.end())
            return kAudioQueueErr_InvalidBuffer;
        if (b->header.mAudioDataByteSize == 0) return kAudioQueueErr_BufferEmpty;
        if (b->header.mAudioDataByteSize > b->header.mAudioDataBytesCapacity || (numPacketDescs && !packetDescs))
            return kAudioQueueErr_InvalidParameter;
        // Copied, so the client's array needn't outlive the call; descriptions from an earlier use
        // are replaced. Null gives an empty range, and decode() then takes the buffer as one
        // packet.
        b->descriptions.assign(packetDescs, packetDescs + (packetDescs ? numPacketDescs : 0));
        queue->queued.push_back(b);
    }
    queue->wake.notify_all();
    return 0;
}

// Nothing is decoded ahead of the start, so the count of prepared frames is 0.
OSStatus AudioQueuePrime(AudioQueueRef queue, u32, u32 *outFramesPrepared) {
    if (!queue) return kAudioQueueErr_InvalidParameter;
    if (outFramesPrepared) *outFramesPrepared = 0;
    return 0;
}

OSStatus AudioQueueStart(AudioQueueRef queue, const AudioTimeStamp *) {
    if (!queue) return kAudioQueueErr_InvalidParameter;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        // Starting a running queue succeeds without telling the listeners again.
        if (queue->running) return 0;
        // Assigning to a std::thread that is still joinable would terminate the program.
        if (queue->thread.joinable()) return kAudioQueueErr_InvalidRunState;
        queue->stopping = false;
        queue->running = true;
        queue->thread = std::thread([queue] { queue->run(); });
    }
    // After the queue's own thread exists: a thread made while the library loads waits for it.
    zeb::audio::prefetchTempoFilter();
    queue->notifyRunning();
    return 0;
}

OSStatus AudioQueueFlush(AudioQueueRef queue) { return queue ? 0 : kAudioQueueErr_InvalidParameter; }

// The second argument is ignored: either way playback ends at the next period and the waiting
// buffers are dropped.
OSStatus AudioQueueStop(AudioQueueRef queue, int) {
    if (!queue) return kAudioQueueErr_InvalidParameter;
    bool wasRunning;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        // Read before stop() clears it, so listeners are told only when the state changes.
        wasRunning = queue->running;
    }
    queue->stop();
    if (wasRunning) queue->notifyRunning();
    return 0;
}

OSStatus AudioQueueDispose(AudioQueueRef queue, int) {
    if (!queue) return kAudioQueueErr_InvalidParameter;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        // From its own callback stop() would only detach the thread, which would then return into
        // a deleted queue.
        if (queue->thread.joinable() && queue->thread.get_id() == std::this_thread::get_id())
            return kAudioQueueErr_InvalidRunState;
    }
    queue->stop();
    // Takes back the ownership AudioQueueNewOutput gave away. The client's buffer and timeline
    // pointers end with the queue.
    std::unique_ptr<AudioQueue> owned(queue);
    return 0;
}

OSStatus AudioQueueSetProperty(AudioQueueRef queue, AudioQueuePropertyID property, const void *data, u32 size) {
    // Null data is accepted only with size 0, which for the cookie means clearing it.
    if (!queue || (!data && size)) return kAudioQueueErr_InvalidParameter;
    u32 value = 0;
    switch (property) {
        case kAudioQueueProperty_MagicCookie: {
            std::lock_guard<std::mutex> lock(queue->mutex);
            const auto *bytes = static_cast<const uint8_t *>(data);
            queue->cookie.assign(bytes, bytes + size);
            return 0;
        }
        // All three must have the size of a u32, but only the bypass value is kept; the other two
        // are accepted without effect.
        case kAudioQueueProperty_EnableTimePitch:
        case kAudioQueueProperty_TimePitchAlgorithm:
        case kAudioQueueProperty_TimePitchBypass:
            if (size != sizeof(u32)) return kAudioQueueErr_InvalidPropertySize;
            std::memcpy(&value, data, sizeof value);
            if (property == kAudioQueueProperty_TimePitchBypass) queue->bypass = value != 0;
            return 0;
        default:
            return kAudioQueueErr_InvalidProperty;
    }
}

OSStatus AudioQueueGetProperty(AudioQueueRef queue, AudioQueuePropertyID property, void *outData, u32 *ioSize) {
    if (!queue || !outData || !ioSize) return kAudioQueueErr_InvalidParameter;
    if (property != kAudioQueueProperty_IsRunning) return kAudioQueueErr_InvalidProperty;
    if (*ioSize != sizeof(u32)) return kAudioQueueErr_InvalidPropertySize;
    std::lock_guard<std::mutex> lock(queue->mutex);
    const u32 running = queue->running ? 1 : 0;
    std::memcpy(outData, &running, sizeof running);
    return 0;
}

OSStatus AudioQueueSetParameter(AudioQueueRef queue, AudioQueueParameterID parameter, AudioQueueParameterValue value) {
    // NaN must be refused here: both range comparisons below are false for it, so it would be
    // stored.
    if (!queue || !std::isfinite(value)) return kAudioQueueErr_InvalidParameter;
    switch (parameter) {
        case kAudioQueueParam_Volume:
            if (value < 0 || value > 1) return kAudioQueueErr_InvalidPropertyValue;
            queue->volume = value;
            return 0;
        case kAudioQueueParam_PlayRate:
            if (value < 0.5f || value > 2.0f) return kAudioQueueErr_InvalidPropertyValue;
            queue->rate = value;
            return 0;
        default:
            return kAudioQueueErr_InvalidParameter;
    }
}

OSStatus AudioQueueGetParameter(AudioQueueRef queue, AudioQueueParameterID parameter, AudioQueueParameterValue *outValue) {
    if (!queue || !outValue) return kAudioQueueErr_InvalidParameter;
    if (parameter == kAudioQueueParam_Volume) *outValue = queue->volume;
    else if (parameter == kAudioQueueParam_PlayRate) *outValue = queue->rate;
    else return kAudioQueueErr_InvalidParameter;
    return 0;
}

// Listeners run on the thread that calls AudioQueueStart or AudioQueueStop. One added twice is
// called twice.
OSStatus AudioQueueAddPropertyListener(AudioQueueRef queue, AudioQueuePropertyID property,
                                       AudioQueuePropertyListenerProc proc, void *userData) {
    if (!queue || !proc) return kAudioQueueErr_InvalidParameter;
    if (property != kAudioQueueProperty_IsRunning) return kAudioQueueErr_InvalidProperty;
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->runningListeners.emplace_back(proc, userData);
    return 0;
}

OSStatus AudioQueueCreateTimeline(AudioQueueRef queue, AudioQueueTimelineRef *outTimeline) {
    if (!queue || !outTimeline) return kAudioQueueErr_InvalidParameter;
    std::lock_guard<std::mutex> lock(queue->mutex);
    // One timeline per queue: a second call returns the same handle, so disposing of it once ends
    // it for everyone who holds it.
    if (!queue->timeline) queue->timeline = std::make_unique<AudioQueueTimeline>(AudioQueueTimeline{queue});
    *outTimeline = queue->timeline.get();
    return 0;
}

OSStatus AudioQueueDisposeTimeline(AudioQueueRef queue, AudioQueueTimelineRef timeline) {
    if (!queue) return kAudioQueueErr_InvalidParameter;
    std::lock_guard<std::mutex> lock(queue->mutex);
    // Null is refused on its own, as it would equal the empty pointer of a queue without a
    // timeline.
    if (!timeline || timeline != queue->timeline.get()) return kAudioQueueErr_InvalidParameter;
    queue->timeline.reset();
    return 0;
}

OSStatus AudioQueueGetCurrentTime(AudioQueueRef queue, AudioQueueTimelineRef timeline, AudioTimeStamp *outTime,
                                  int *outDiscontinuity) {
    if (!queue || !outTime) return kAudioQueueErr_InvalidParameter;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        // A null timeline is allowed and reads the same clock; a handle that isn't this queue's is
        // refused.
        if (timeline && timeline != queue->timeline.get()) return kAudioQueueErr_InvalidParameter;
        if (!queue->running) return kAudioQueueErr_InvalidRunState;
    }
    *outTime = AudioTimeStamp{};
    // Called after `mutex` is released, because sampleTime takes `clockMutex` and the two are
    // never nested.
    outTime->mSampleTime = queue->sampleTime();
    // Nanoseconds of the steady clock, so the difference between two stamps is elapsed time,
    // unaffected by changes to the system time.
    outTime->mHostTime = static_cast<u64>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
    // Stays 1 at any play rate; the rate shows in how fast mSampleTime advances.
    outTime->mRateScalar = 1.0;
    outTime->mFlags = kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid;
    if (outDiscontinuity) *outDiscontinuity = 0;
    return 0;
}

}  // extern "C"
