/*
 * Opens the output an environment variable asks for and falls back to a silent, clock-paced one
 * when that output cannot be opened. A write advances a running frame count and blocks to hold the
 * writer near real time; framesHeard derives the play position from that count, by the steady
 * clock for the null and capture sinks and by the device's delay for ALSA. The capture sink reuses
 * the null sink's pacing and learns each period's start time through a virtual hook. A mutex
 * guards the counts, and the waits for playback run outside it so that a position query is not
 * held up.
 */
#include "audio_sink.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace zeb::audio {

namespace {

using Clock = std::chrono::steady_clock;

// What the null sink holds ahead of the play position, like a device's buffer.
constexpr double kNullBufferSeconds = 0.04;

class NullSink : public AudioSink {
public:
    NullSink(unsigned rate, unsigned channels) : rate_(rate), channels_(channels) {}

    bool write(const int16_t *, size_t frames, double playRate) override {
        const Clock::time_point now = Clock::now();
        std::unique_lock<std::mutex> lock(mutex_);
        // Rebasing keeps the silent gap out of the count: without it the time spent dry would
        // count as played, and the new frames would seem heard at once.
        if (heardLocked(now) == written_) {  // ran dry (or first write): playing starts now
            base_ = written_;
            start_ = now;
        }
        const uint64_t first = written_;
        written_ += frames;
        // Runs under mutex_, which is not recursive, so an override must not call framesHeard or
        // write.
        periodWritten(playStartLocked(first), first, frames, playRate);
        const uint64_t ahead = static_cast<uint64_t>(kNullBufferSeconds * rate_);
        // At 48000 Hz ahead is 1920 frames. A first write of 4800 frames sleeps until frame 2880
        // plays, 60 ms after start_. The test also keeps written_ - ahead above base_, so the
        // unsigned subtraction in timeOfLocked cannot wrap.
        if (written_ > base_ + ahead) {
            const Clock::time_point until = timeOfLocked(written_ - ahead);
            // The lock goes before the sleep, or framesHeard would stall for the whole wait.
            lock.unlock();
            std::this_thread::sleep_until(until);
        }
        return true;
    }

    uint64_t framesHeard() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return heardLocked(Clock::now());
    }

protected:
    // A period was written: its first frame (counted from the first write) starts playing at `at`.
    virtual void periodWritten(Clock::time_point, uint64_t, size_t, double) {}
    unsigned channels() const { return channels_; }

private:
    // Callers hold mutex_. The position stops at written_ however late the clock is, and write
    // takes that equality for having run dry.
    uint64_t heardLocked(Clock::time_point now) const {
        if (written_ == base_) return written_;
        const double played = std::chrono::duration<double>(now - start_).count() * rate_;
        // Converting a negative double to an unsigned type is undefined, hence the floor at zero.
        const uint64_t position = base_ + static_cast<uint64_t>(played < 0 ? 0 : played);
        return position < written_ ? position : written_;
    }
    // Needs frame >= base_, since the difference is unsigned.
    Clock::time_point timeOfLocked(uint64_t frame) const {
        return start_ + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(static_cast<double>(frame - base_) / rate_));
    }
    Clock::time_point playStartLocked(uint64_t frame) const { return timeOfLocked(frame); }

    const unsigned rate_;
    const unsigned channels_;
    std::mutex mutex_;
    uint64_t written_ = 0;
    uint64_t base_ = 0;  // frame playing at start_
    Clock::time_point start_{};
};

// Null pacing, plus a WAV of everything written and a line per period in a timing log.
class CaptureSink : public NullSink {
public:
    // Takes over both files, which the destructor closes. The header for zero frames reserves the
    // first 44 bytes, so the samples follow it.
    CaptureSink(unsigned rate, unsigned channels, FILE *wav, FILE *log)
        : NullSink(rate, channels), rate_(rate), wav_(wav), log_(log) {
        writeHeader(0);
    }
    ~CaptureSink() override {
        // Only now is the frame count final, so the sizes are filled in before the file closes.
        writeHeader(frames_);
        std::fclose(wav_);
        std::fclose(log_);
    }

    bool write(const int16_t *samples, size_t frames, double playRate) override {
        // A short write returns before the period is counted, paced or logged.
        if (std::fwrite(samples, sizeof(int16_t) * channels(), frames, wav_) != frames) return false;
        std::fflush(wav_);
        frames_ += frames;
        return NullSink::write(samples, frames, playRate);
    }

private:
    void periodWritten(Clock::time_point at, uint64_t first, size_t, double playRate) override {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
        std::fprintf(log_, "%lld %" PRIu64 " %.6f\n", static_cast<long long>(us), first, playRate);
        std::fflush(log_);
    }

    // For 48000 stereo frames dataBytes is 192000, the RIFF size 192036, align 4 and the byte rate
    // 192000.
    void writeHeader(uint64_t frames) {
        const uint32_t dataBytes = static_cast<uint32_t>(frames * channels() * 2);
        const uint16_t align = static_cast<uint16_t>(channels() * 2);
        uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0};
        // Stores the low byte first whatever the host's byte order, as WAV requires.
        auto le = [&h](size_t at, uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        le(4, 36 + dataBytes, 4);
        le(22, channels(), 2);
        le(24, rate_, 4);
        le(28, rate_ * align, 4);
        le(32, align, 2);
        le(34, 16, 2);
        h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
        le(40, dataBytes, 4);
        std::fseek(wav_, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof h, wav_);
        // Back to the end, so that the next samples append instead of overwriting the start of the
        // data.
        std::fseek(wav_, 0, SEEK_END);
    }

    const unsigned rate_;
    FILE *wav_;
    FILE *log_;
    uint64_t frames_ = 0;
};

void silentAlsaError(const char *, int, const char *, int, const char *, ...) {}

class AlsaSink : public AudioSink {
public:
    AlsaSink(snd_pcm_t *pcm, unsigned channels) : pcm_(pcm), channels_(channels) {}
    ~AlsaSink() override {
        // Drop discards what is still queued, so destruction does not wait for it to play.
        if (!failed_) snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
    }

    bool write(const int16_t *samples, size_t frames, double) override {
        while (frames > 0 && !failed_) {
            // May take fewer frames than offered, so the loop goes on with the rest. It blocks
            // while the device is full and therefore runs without mutex_.
            snd_pcm_sframes_t done = snd_pcm_writei(pcm_, samples, frames);
            // A successful recovery counts as zero frames done, and the same samples are offered
            // again.
            if (done < 0) done = snd_pcm_recover(pcm_, static_cast<int>(done), 1) < 0 ? -1 : 0;
            if (done < 0) {
                // Never cleared: later writes return false without touching the device.
                failed_ = true;
                break;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            written_ += static_cast<uint64_t>(done);
            samples += static_cast<size_t>(done) * channels_;
            frames -= static_cast<size_t>(done);
        }
        return !failed_;
    }

    uint64_t framesHeard() override {
        std::lock_guard<std::mutex> lock(mutex_);
        snd_pcm_sframes_t delay = 0;
        // With no usable delay, everything written counts as heard. Otherwise 9600 written and a
        // delay of 1920 give 7680.
        if (failed_ || snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) delay = 0;
        uint64_t heard = written_ > static_cast<uint64_t>(delay) ? written_ - static_cast<uint64_t>(delay) : 0;
        if (heard < heard_) heard = heard_;  // a delay reading never takes the clock back
        heard_ = heard;
        return heard;
    }

private:
    snd_pcm_t *pcm_;
    const unsigned channels_;
    // Atomic because write sets it without holding mutex_ while framesHeard may read it.
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    uint64_t written_ = 0;
    uint64_t heard_ = 0;
};

std::unique_ptr<AudioSink> openAlsa(const std::string &device, unsigned rate, unsigned channels) {
    static std::once_flag silenced;
    // ALSA prints a paragraph for every open without a card; our one line says it.
    std::call_once(silenced, [] { snd_lib_error_set_handler(silentAlsaError); });
    snd_pcm_t *pcm = nullptr;
    int err = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (err == 0) {
        // The 1 lets ALSA resample when the card lacks the rate; 100000 is the latency in
        // microseconds, 4800 frames at 48 kHz.
        err = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1, 100000);
        if (err == 0) return std::make_unique<AlsaSink>(pcm, channels);
        // No sink has taken the handle yet, so it is closed here.
        snd_pcm_close(pcm);
    }
    std::fprintf(stderr, "audio: ALSA device \"%s\" does not open (%s), playing to the null sink\n", device.c_str(),
                 snd_strerror(err));
    return nullptr;
}

std::unique_ptr<AudioSink> openCapture(const std::string &dir, unsigned rate, unsigned channels) {
    static std::atomic<unsigned> serial{0};
    // Numbers start at 0 in each process and a failed open uses one up. A later run into the same
    // directory overwrites the earlier files.
    const unsigned n = serial.fetch_add(1);
    char name[32];
    std::snprintf(name, sizeof name, "/queue-%03u", n);
    FILE *wav = std::fopen((dir + name + ".wav").c_str(), "wb");
    FILE *log = std::fopen((dir + name + ".log").c_str(), "w");
    if (wav && log) return std::make_unique<CaptureSink>(rate, channels, wav, log);
    // One of the two may have opened even though the other failed.
    if (wav) std::fclose(wav);
    if (log) std::fclose(log);
    std::fprintf(stderr, "audio: cannot write the capture in \"%s\", playing to the null sink\n", dir.c_str());
    return nullptr;
}

}  // namespace

std::unique_ptr<AudioSink> openNullSink(unsigned rate, unsigned channels) {
    return std::make_unique<NullSink>(rate, channels);
}

// An unset and an empty variable both mean the default device. Only the first prefix is cut, so
// "alsa:hw:0" opens "hw:0". The choice "null" leaves sink empty without a message.
std::unique_ptr<AudioSink> openSink(unsigned rate, unsigned channels) {
    const char *env = std::getenv("ZEB_AUDIO_OUTPUT");
    const std::string choice = env ? env : "";
    std::unique_ptr<AudioSink> sink;
    if (choice.empty())
        sink = openAlsa("default", rate, channels);
    else if (choice.rfind("alsa:", 0) == 0)
        sink = openAlsa(choice.substr(5), rate, channels);
    else if (choice.rfind("capture:", 0) == 0)
        sink = openCapture(choice.substr(8), rate, channels);
    else if (choice != "null")
        std::fprintf(stderr, "audio: unknown ZEB_AUDIO_OUTPUT \"%s\", playing to the null sink\n", choice.c_str());
    return sink ? std::move(sink) : openNullSink(rate, channels);
}

}  // namespace zeb::audio
