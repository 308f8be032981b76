/*
 * Turns a transport stream or a raw audio file into timed frames and writes them into a fifo pair
 * at the pace of their arrival. For a transport stream, the payloads of the chosen stream are
 * first joined into one buffer with the start of each PES noted, and frames are cut only
 * afterwards, so a frame split between packets comes out whole. Times are 27 MHz ticks throughout.
 * Playback blocks the calling thread, and the stop flag is atomic so that another thread can end
 * it. Before feeding, a test can wait for the output to start by watching the number of running
 * application timers.
 */
#include "audio_feed.h"

#include <chrono>
#include <thread>

#include "audio_chunk_info.h"
#include "audio_frame_header.h"
#include "byte_reader.h"
#include "codec_audio_queue.h"
#include "mw_timer.h"
#include "zeb_test.h"

namespace zeb::test {

namespace {

// The payload of a PSI section starting in a packet's payload (pointer_field first), up to the CRC.
ByteReader sectionBody(ByteReader payload) {
    // pointer_field counts the bytes that lie before the section. Only this one packet is read, so
    // a section must fit in it.
    payload.skip(payload.u8());
    payload.skip(1);
    const size_t length = payload.u16() & 0x0FFF;
    ByteReader section = payload.sub(length);
    section.skip(5);
    // The length counts 5 more header bytes and the 4 CRC bytes: a PAT with one program has length
    // 13, which leaves its 4-byte entry. Below 9 the body is empty, as the unsigned subtraction
    // would wrap.
    return section.sub(length >= 9 ? length - 9 : 0);
}

// Type 0x06 is private data, so each stream of that type counts towards the index, whatever it
// carries.
bool isAudioType(uint8_t type) { return type == 0x03 || type == 0x04 || type == 0x0F || type == 0x11 || type == 0x06 || type == 0x81; }

struct Frame {
    size_t at, length;
};

// Frames of an elementary stream: LOAS by its sync, the rest by their headers; an E-AC-3
// dependent substream joins the frame before it.
std::vector<Frame> framesOf(const std::vector<uint8_t> &data, bool loas) {
    std::vector<Frame> frames;
    av::FrameHeader h;
    for (size_t at = 0; at < data.size();) {
        size_t length = 0;
        bool dependent = false;
        if (loas) {
            // The 11-bit sync is followed by a 13-bit length that leaves out these 3 bytes: 56 E1
            // 20 gives 0x120 + 3 = 291.
            if (data.size() - at >= 3 && data[at] == 0x56 && (data[at + 1] & 0xE0) == 0xE0)
                length = 3 + (((data[at + 1] & 0x1F) << 8) | data[at + 2]);
        } else if (av::parseFrameHeader(&data[at], data.size() - at, h)) {
            length = h.length;
            dependent = h.dependent;
        }
        // Without a complete frame here the search moves on one byte, which finds the sync again
        // after damage and drops a frame cut off at the end.
        if (length == 0 || at + length > data.size()) {
            ++at;
            continue;
        }
        // Joined only when it follows without a gap; otherwise it is kept as a frame of its own.
        if (dependent && !frames.empty() && frames.back().at + frames.back().length == at)
            frames.back().length += length;
        else
            frames.push_back({at, length});
        at += length;
    }
    return frames;
}

struct Pes {
    size_t start;  // offset of its payload in the elementary stream
    int64_t pts = -1;
    int64_t arrival = 0;
};

// Frames cut over the whole stream (a frame may go on in the next PES). The first frame starting
// in a PES takes its time, each later one a frame duration more (the PES's time span over the
// frames starting in it).
void addFrames(AudioTrack &track, const std::vector<uint8_t> &es, const std::vector<Pes> &pes, bool loas) {
    const std::vector<Frame> frames = framesOf(es, loas);
    size_t f = 0;
    int64_t duration = 0;
    for (size_t i = 0; i < pes.size(); ++i) {
        const size_t end = i + 1 < pes.size() ? pes[i + 1].start : es.size();
        while (f < frames.size() && frames[f].at < pes[i].start) ++f;
        size_t count = 0;
        while (f + count < frames.size() && frames[f + count].at < end) ++count;
        // No frame starts in this PES: its bytes belong to a frame already counted for an earlier
        // one, or to none, and its time goes unused.
        if (count == 0) continue;
        // The last PES, or one without a later time after it, keeps the duration found before. A
        // span of 1728000 ticks over 3 frames gives 576000, so they play at +0, +576000 and
        // +1152000.
        if (i + 1 < pes.size() && pes[i].pts >= 0 && pes[i + 1].pts > pes[i].pts)
            duration = (pes[i + 1].pts - pes[i].pts) / static_cast<int64_t>(count);
        for (size_t k = 0; k < count; ++k, ++f) {
            AudioChunk c;
            c.bytes.assign(es.begin() + static_cast<std::ptrdiff_t>(frames[f].at),
                           es.begin() + static_cast<std::ptrdiff_t>(frames[f].at + frames[f].length));
            c.pts = pes[i].pts < 0 ? -1 : pes[i].pts + static_cast<int64_t>(k) * duration;
            c.arrival = pes[i].arrival;
            track.chunks.push_back(std::move(c));
        }
    }
}

}  // namespace

AudioTrack audioTrackOfTs(const std::string &path, int index) {
    const std::string ts = readFile(path);
    AudioTrack track;
    // -1 matches no 13-bit PID, so PMT and audio packets are passed over until the table before
    // them has been read.
    int pmtPid = -1, audioPid = -1;
    int64_t pcr = 0;
    std::vector<Pes> pes;
    std::vector<uint8_t> es;
    bool inPes = false;
    for (size_t at = 0; at + 188 <= ts.size(); at += 188) {
        ByteReader packet(ts.data() + at, 188);
        if (packet.u8() != 0x47) continue;
        const uint16_t flags = packet.u16();
        const int pid = flags & 0x1FFF;
        const bool unitStart = flags & 0x4000;
        const uint8_t control = packet.u8();
        if (control & 0x20) {
            ByteReader adaptation = packet.sub(packet.u8());
            if (adaptation.remaining() >= 7 && (adaptation.u8() & 0x10)) {
                // The 48 bits are a 33-bit base at 90 kHz, 6 reserved bits and a 9-bit extension
                // at 27 MHz. A base of 90000 with extension 0 gives 27000000, one second.
                const uint64_t v = adaptation.u32() * uint64_t{1} << 16 | adaptation.u16();
                pcr = static_cast<int64_t>((v >> 15) * 300 + (v & 0x1FF));
            }
        }
        // Comes after the PCR is read, because a packet may carry an adaptation field and no
        // payload.
        if (!(control & 0x10) || !packet.ok()) continue;
        ByteReader payload = packet.sub(packet.remaining());
        if (pid == 0 && unitStart && pmtPid < 0) {
            ByteReader pat = sectionBody(payload);
            while (pat.remaining() >= 4 && pmtPid < 0) {
                const uint16_t program = pat.u16();
                const uint16_t mapPid = pat.u16() & 0x1FFF;
                // Program 0 points to the network information table, not to a PMT.
                if (program != 0) pmtPid = mapPid;
            }
        } else if (pid == pmtPid && unitStart && audioPid < 0) {
            ByteReader pmt = sectionBody(payload);
            pmt.skip(2);
            pmt.skip(pmt.u16() & 0x0FFF);
            int seen = 0;
            while (pmt.remaining() >= 5 && audioPid < 0) {
                const uint8_t type = pmt.u8();
                const uint16_t esPid = pmt.u16() & 0x1FFF;
                pmt.skip(pmt.u16() & 0x0FFF);
                // seen grows only on audio types, so index counts audio streams alone. If there
                // are too few, audioPid stays -1 and the track comes back empty.
                if (isAudioType(type) && seen++ == index) {
                    audioPid = esPid;
                    track.streamType = type;
                }
            }
        } else if (pid == audioPid) {
            if (unitStart) {
                if (payload.u24() != 1) continue;
                payload.skip(3);  // stream_id, PES_packet_length
                payload.skip(1);
                const uint8_t ptsFlags = payload.u8() >> 6;
                const size_t headerLength = payload.u8();
                ByteReader header = payload.sub(headerLength);
                Pes p;
                // The payload is appended below, so the present size is the offset where it will
                // begin.
                p.start = es.size();
                p.arrival = pcr;
                if (ptsFlags & 2) {
                    const uint64_t a = header.u8(), b = header.u16(), c = header.u16();
                    // The 33 bits come in groups of 3, 15 and 15, each followed by a marker bit
                    // that the shifts drop; 300 takes 90 kHz to 27 MHz.
                    p.pts = static_cast<int64_t>(((a >> 1) & 7) << 30 | (b >> 1) << 15 | (c >> 1)) * 300;
                }
                // After a broken header the stream's packets are dropped until the next PES start.
                inPes = payload.ok();
                if (!inPes) continue;
                pes.push_back(p);
            }
            if (inPes && payload.ok()) es.insert(es.end(), payload.current(), payload.current() + payload.remaining());
        }
    }
    addFrames(track, es, pes, track.streamType == 0x11);
    return track;
}

AudioTrack audioTrackOfEs(const std::string &path, int64_t firstPts, int leadMs) {
    const std::string file = readFile(path);
    AudioTrack track;
    const std::vector<uint8_t> data(file.begin(), file.end());
    int64_t pts = firstPts;
    for (const Frame &frame : framesOf(data, false)) {
        av::FrameHeader h;
        av::parseFrameHeader(&data[frame.at], frame.length, h);
        AudioChunk c;
        c.bytes.assign(data.begin() + static_cast<std::ptrdiff_t>(frame.at),
                       data.begin() + static_cast<std::ptrdiff_t>(frame.at + frame.length));
        c.pts = pts;
        c.arrival = pts - int64_t{leadMs} * 27000;
        // 1024 samples at 48000 Hz last 576000 ticks.
        pts += static_cast<int64_t>(h.samples) * 27000000 / h.sampleRate;
        track.chunks.push_back(std::move(c));
    }
    return track;
}

// If no pair could be made, the callback is not installed and play returns without writing.
AudioFeeder::AudioFeeder(mc_auxinfo_fn callback) : pair_(new_fifo_buf(8388608, 262144)) {
    if (pair_) pair_->reader.auxinfo = callback;
}

// The feeder owns the pair, so a pointer got from pair() must not be used after this.
AudioFeeder::~AudioFeeder() { free_fifo_buf(pair_); }

// Needs a pair, which play checks but this does not. A short copy returns -2 without calling
// auxinfo and is not counted in failures_.
int AudioFeeder::write(const AudioChunk &chunk, int32_t recordLength) {
    mc_stream_object_t *w = &pair_->writer;
    const uint32_t n = static_cast<uint32_t>(chunk.bytes.size());
    // The bytes go in before the record that announces them, so the callback finds them in the
    // fifo.
    if (w->copybytes(w, const_cast<uint8_t *>(chunk.bytes.data()), n) != n) return -2;
    uint8_t info[kChunkInfoBytes];
    setChunkInfo(info, recordLength, chunk.pts);
    const int result = w->auxinfo(w, 0, kChunkInfoOption, info, kChunkInfoBytes);
    if (result != 0) ++failures_;
    return result;
}

// The flag is looked at once per chunk and is never cleared, so after stop() a later play writes
// nothing.
void AudioFeeder::play(const std::vector<AudioChunk> &chunks) {
    if (chunks.empty() || !pair_) return;
    const auto start = std::chrono::steady_clock::now();
    const int64_t first = chunks.front().arrival;
    for (const AudioChunk &c : chunks) {
        if (stopped_) return;
        const int64_t ahead = c.arrival - first;
        // Sleeping until a time reckoned from the start keeps delays from adding up. 27 ticks are
        // one microsecond.
        if (ahead > 0) std::this_thread::sleep_until(start + std::chrono::microseconds(ahead / 27));
        write(c, static_cast<int32_t>(c.bytes.size()));
    }
}

int runningAppTimers() {
    int count = 0;
    for (u32 id = 0; id < TIMER_COUNT; ++id) count += TIMER_IsAppTimerRunning(id);
    return count;
}

bool startCompressedOutput(int timeoutMs) {
    // Counted before the message goes out, or a timer started quickly would already be in the
    // count and the wait would run out.
    const int before = runningAppTimers();
    if (MC_Codec_AudioQueueSendMsg(AUDIOQUEUE_MSG_START, nullptr, 0) != 1) return false;
    return eventually([before] { return runningAppTimers() > before; }, timeoutMs);
}

}  // namespace zeb::test
