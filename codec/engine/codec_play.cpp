/*
 * Turns play commands into a running demultiplexer with its fifos and decoders. Codec_PlayTask
 * receives the commands and calls the registered callbacks, which by default are the MC_Codec
 * functions below. A start builds the kit and lets the feeder thread collect bytes; after the
 * parse the feeder posts a message, and MC_Codec_AddStreams ties the service's streams to the
 * output fifos and switches to decoding, where chunks go straight to the kit. The demux lock
 * guards this state, and a teardown first sets it to stopped, so that the feeder is out before the
 * kit and the fifos are freed.
 */
#include "codec_play.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "analysis.h"
#include "codec_audio_queue.h"
#include "codec_channel.h"
#include "codec_dolby.h"
#include "codec_video.h"
#include "demux.h"
#include "fifo_buf.h"
#include "kit_resources.h"
#include "ks_task.h"
#include "ks_trace.h"
#include "mc_demux_mp2.h"
#include "mw_timer.h"
#include "psi_sections.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_TASK;

// AC-3 and E-AC-3 come as user private AC-3 or as private data with a descriptor.
bool isDolbyType(u32 type) {
    return type == zeb::psi::stream_type::kPrivateData || type == zeb::psi::stream_type::kAc3;
}

// The context the kit hands back: the audio output callbacks find the audio fifo through its word.
struct DemuxContext {
    void *reserved = nullptr;
    fifo_buf_t *input = nullptr;
    fifo_buf_t *video = nullptr;
    fifo_buf_t *audio = nullptr;
};
DemuxContext g_context;  // fifos: Codec_PlayTask; read by the feeder in states 1 and 2

// Demux-state lock: the state, the kit handle as the feeder uses it, the parse buffer.
std::mutex g_demuxLock;
// Runs from stopped to collecting, parsed and decoding. In the parsed state the feeder rests until
// MC_Codec_AddStreams has added the streams; a start or stop returns it to stopped from wherever
// it is.
int g_demuxState = CODEC_DEMUX_STOPPED;
// Wakes the feeder when the state becomes one it reads in (1 or 2).
std::condition_variable g_demuxFeeding;
mp2dmux_tt *g_demux = nullptr;
std::vector<u8> g_parseBuffer;
u32 g_parseFill = 0;
// Bytes thrown away since the last clearParse; collecting begins once they exceed
// CODEC_DISCARD_BYTES.
u32 g_discarded = 0;

// Atomic because a callback may be registered while Codec_PlayTask is reading it.
std::atomic<Codec_DemuxerOption_t> g_demuxerOption{nullptr};
std::atomic<Codec_ServiceOption_t> g_serviceOption{nullptr};
std::atomic<Codec_AddStreams_t> g_addStreams{nullptr};

// Stays invalid when MC_Codec_Init could not open a timer; starting and stopping it then do
// nothing.
std::atomic<u32> g_resetTimer{TIMER_INVALID_ID};
u32 g_starts = 0;         // Codec_PlayTask
// The arrival times of the first audio and video printed by stopDemux are measured from here, the
// stop before the current play.
u64 g_lastStopTick = 0;   // Codec_PlayTask

// Called with the demux lock held. It gives the buffer up and also zeroes the discard count, so
// the next collection begins by throwing bytes away again.
void clearParse() {
    g_parseBuffer.clear();
    g_parseBuffer.shrink_to_fit();
    g_parseFill = 0;
    g_discarded = 0;
}

// Takes no lock itself: the caller must have set the stopped state first, so that the feeder no
// longer enters the kit.
void closeDemux() {
    if (!g_demux) return;
    mp2DemuxStreamModeDone(g_demux, 1);
    mp2DemuxFree(g_demux);
    g_demux = nullptr;
}

// Copies bytes into the input fifo and lets the kit consume them: false when nothing could be
// copied (the chunk is dropped).
bool pushToKit(fifo_buf_t *input, const u8 *data, u32 length, bool parse) {
    mc_stream_object_t *writer = &input->writer;
    u32 n = length;
    // The whole length is asked for in one piece. If that fails, a single smaller piece is tried,
    // bounded by the free bytes and by one less than the fifo's reserve; whatever does not fit in
    // it is dropped.
    u8 *window = writer->request(writer, n);
    if (!window) {
        n = std::min(writer->usable_bytes(writer), std::min(length, CODEC_INPUT_FIFO_RESERVE - 1));
        window = n ? writer->request(writer, n) : nullptr;
    }
    if (!window || n == 0) {
        std::printf(n == 0 ? "Input fifo is full.\n" : "Unable to recognize any streams.\n");
        return false;
    }
    std::memcpy(window, data, n);
    writer->confirm(writer, n);
    mp2dmux_chunk_info info{};
    const auto begin = std::chrono::steady_clock::now();
    // This call makes the kit work through the confirmed bytes, so the time measured is that of
    // the parsing and not of the copy.
    const i32 result = writer->auxinfo(writer, 0, MP2DMUX_CHUNK_INFO, &info, sizeof info);
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count());
    // While parsing, a nonzero result means the kit needs more data, and collect reacts to it.
    // While decoding it is merely logged, since the bytes are already in the fifo.
    if (parse) {
        if (result == 0) {
            std::printf("\nParse time:%ldms\n", ms);
            return true;
        }
        std::printf("[DemuxTask][Parse]auxinfo failed, length:%d, ts_parseBuffer.m_dwBufferSize:%d\n",
                    static_cast<int>(n), static_cast<int>(g_parseBuffer.size()));
        return false;
    }
    if (result != 0) std::printf("[DemuxTask][Decoding]auxinfo failed, length:%d\n", static_cast<int>(n));
    if (ms >= 500) std::printf("\n[Decoding stage]Parse time:%ldms\n", ms);
    return true;
}

// One collected chunk in state 1 (lock held).
void collect(const u8 *chunk, u32 length) {
    // Whole chunks are discarded, including the one that carries the count past the limit.
    if (g_discarded <= CODEC_DISCARD_BYTES) {
        g_discarded += length;
        return;
    }
    if (g_parseBuffer.empty()) {
        g_parseBuffer.assign(CODEC_PARSE_STEP, 0);
        g_parseFill = 0;
    }
    const u32 size = static_cast<u32>(g_parseBuffer.size());
    // The buffer counts as full once less than one chunk of room is left. With a size of 10
    // chunks, a fill of 9 chunks still accepts another, and the fill of 10 after it starts the
    // parse.
    if (g_parseFill <= size - CODEC_TS_CHUNK) {
        const u32 n = std::min(length, size - g_parseFill);
        std::memcpy(g_parseBuffer.data() + g_parseFill, chunk, n);
        g_parseFill += n;
    }
    if (g_parseFill <= size - CODEC_TS_CHUNK) return;
    std::printf("before parse...\n");
    const auto begin = std::chrono::steady_clock::now();
    // A failed parse is retried with a larger buffer filled from new input, not with the old bytes
    // plus more. The discard count stays as it is, so nothing is thrown away a second time.
    if (!pushToKit(g_context.input, g_parseBuffer.data(), g_parseFill, true)) {
        if (size + CODEC_PARSE_STEP <= CODEC_PARSE_MAX) {
            std::printf("[DemuxTask][Parse] Again, parse buffer size:%d -> %d\n", static_cast<int>(size),
                        static_cast<int>(size + CODEC_PARSE_STEP));
            g_parseBuffer.assign(size + CODEC_PARSE_STEP, 0);
            g_parseFill = 0;
            return;
        }
        std::printf("\nParse fail, time:%ldms\n",
                    static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - begin)
                                          .count()));
    }
    // Reached after a successful parse and also when the buffer may not grow further. The message
    // goes out in both cases, and MC_Codec_AddStreams then checks what the kit has found.
    g_demuxState = CODEC_DEMUX_PARSED;
    _codec_SendParsedMsg();
    clearParse();
}

// The feeder waits for a chunk outside the lock; a chunk read across a start or stop is dropped.
void demuxTask(void *) {
    std::vector<u8> chunk(CODEC_TS_CHUNK);
    for (;;) {
        int state;
        {
            std::unique_lock<std::mutex> lock(g_demuxLock);
            // Sleeps while stopped or parsed, so that no input is read when nobody would take it.
            g_demuxFeeding.wait(lock, [] {
                return g_demuxState == CODEC_DEMUX_COLLECTING || g_demuxState == CODEC_DEMUX_DECODING;
            });
            state = g_demuxState;
        }
        u64 length = 0;
        // Read without the lock, so a start, a stop or a state query need not wait for input. The
        // read is timed, so the loop comes back to look at the state even when nothing arrives.
        if (USBTSCallbackDataGetTimed(&length, chunk.data(), 20) != 0 || length == 0) continue;
        const u32 n = static_cast<u32>(std::min<u64>(length, CODEC_TS_CHUNK));
        std::lock_guard<std::mutex> lock(g_demuxLock);
        // The state may have changed during the read: a chunk awaited while collecting is dropped
        // if a stop has come in between. The fifo is tested as well because freeFifos sets it to
        // null.
        if (g_demuxState != state || !g_context.input) continue;
        if (state == CODEC_DEMUX_DECODING)
            pushToKit(g_context.input, chunk.data(), n, false);
        else
            collect(chunk.data(), n);
    }
}

void startResetTimer() {
    const u32 timer = g_resetTimer.load();
    if (timer == TIMER_INVALID_ID) return;
    // Stopped before it is started, so a timer still running from an earlier start begins its full
    // interval again.
    TIMER_StopAppTimer(timer);
    TIMER_StartAppTimer(timer);
}

void stopResetTimer() {
    const u32 timer = g_resetTimer.load();
    if (timer != TIMER_INVALID_ID) TIMER_StopAppTimer(timer);
}

// Takes the old playback down before a start or restart. Taking the lock waits for a chunk the
// feeder is still pushing, and the stopped state keeps it from pushing another.
void rebuild(int option, const DecoderEsInfo_t *es) {
    {
        std::lock_guard<std::mutex> lock(g_demuxLock);
        g_demuxState = CODEC_DEMUX_STOPPED;
        clearParse();
    }
    _codec_SetVideoState(CODEC_VIDEO_PAUSED);
    _codec_clearVideoEsFifo();
    if (_codec_IsDolbyPathEnabled()) {
        // The decoder goes before its PCM is cleared; in the other order it could still add blocks
        // to the ring just emptied.
        MC_Codec_DestroyDolbyDecoder();
        MC_Codec_clearAudioPcmFifo();
    }
    _codec_CloseVideoDecoders();
    // The feeder is out of the kit from here on (state 0 was set under its lock).
    closeDemux();
    (void)option;
    (void)es;
}

// Builds everything while the feeder is still shut out, and opens the state as the last step. The
// result is that of the stream mode initialisation, or -1 without an input fifo or a kit.
int startDemux(int option, const DecoderEsInfo_t *es) {
    rebuild(option, es);
    int result = -1;
    mp2dmux_tt *demux = nullptr;
    if (g_context.input) {
        mp2dmux_settings settings{};
        settings.stream_mode = 1;
        settings.split_audio = 1;
        demux = mp2DemuxNew(get_rc_ex, &g_context, &settings);
        if (demux) {
            mp2dmux_stream_mode_init init{};
            // The kit reads at this end of the input fifo; pushToKit writes at the other.
            init.input = &g_context.input->reader;
            init.enable = 1;
            result = mp2DemuxStreamModeInit(demux, &init);
        }
    }
    // A null list opens no decoders, and a count beyond the array is cut to DECODER_ES_MAX so that
    // the loop stays inside it.
    const u32 count = es ? std::min<u32>(es->count, DECODER_ES_MAX) : 0;
    for (u32 i = 0; i < count; ++i) {
        const u32 type = es->entries[i].streamType;
        if (_codec_IsVideoType(type))
            _codec_OpenVideoDecoder(type);
        else if (isDolbyType(type) && _codec_IsDolbyPathEnabled())
            MC_Codec_CreateDolbyDecoder();
    }
    {
        std::lock_guard<std::mutex> lock(g_demuxLock);
        // Handle, empty parse buffer and new state appear together under the lock, so the feeder
        // does not see a collecting state with old data.
        g_demux = demux;
        clearParse();
        g_demuxState = demux ? CODEC_DEMUX_COLLECTING : CODEC_DEMUX_STOPPED;
    }
    // Needed because the feeder waits with no time-out and would not notice the new state by
    // itself.
    g_demuxFeeding.notify_all();
    _codec_VideoStarted(option == CODEC_OPTION_START);
    return result;
}

int stopDemux(int keepPicture) {
    {
        std::lock_guard<std::mutex> lock(g_demuxLock);
        g_demuxState = CODEC_DEMUX_STOPPED;
        clearParse();
    }
    stopResetTimer();
    _codec_SetVideoState(CODEC_VIDEO_PAUSED);
    const u64 now = KS_GetTickCount();
    const u64 audio = _codec_FirstAudioTick(), video = _codec_FirstVideoTick();
    // A tick of 0 means that nothing arrived and prints as 99999999. After a stop at tick 10000, a
    // first audio tick of 10850 prints as 850.
    const long audioMs = audio ? static_cast<long>(audio - g_lastStopTick) : 99999999L;
    const long videoMs = video ? static_cast<long>(video - g_lastStopTick) : 99999999L;
    std::printf("####%d,%ld,%ld\n", static_cast<int>(g_starts), audioMs, videoMs);
    diag_printf_error(kTraceModule, "####%d,%ld,%ld\n", static_cast<int>(g_starts), audioMs, videoMs);
    _codec_ClearFirstTicks();
    // Set after the two differences are printed, as they still need the previous stop.
    g_lastStopTick = now;
    _codec_clearVideoEsFifo();
    if (_codec_IsDolbyPathEnabled()) {
        MC_Codec_DestroyDolbyDecoder();
        MC_Codec_clearAudioPcmFifo();
    }
    _codec_FreeFrame(CODEC_FRAME_SLOTS);
    _codec_CloseVideoDecoders();
    int result = -1;
    {
        std::lock_guard<std::mutex> lock(g_demuxLock);
        // Done under the lock because MC_Codec_AddStreams uses the handle under it too. Without a
        // kit the result stays -1.
        if (g_demux) result = mp2DemuxStreamModeDone(g_demux, 1);
        if (g_demux) mp2DemuxFree(g_demux);
        g_demux = nullptr;
    }
    // A value of 1 leaves the last picture on the screen, for instance for CODEC_PLAY_STOP_KEEP.
    if (keepPicture != 1) _codec_ShowBlackPicture();
    return result;
}

// Creates the fifos that are missing and reuses the others. After a failure the ones already made
// stay, and the next start tries again for the rest.
bool makeFifos() {
    std::lock_guard<std::mutex> lock(g_demuxLock);
    if (!g_context.input) g_context.input = new_fifo_buf(CODEC_INPUT_FIFO_BYTES, CODEC_INPUT_FIFO_RESERVE);
    if (!g_context.input) {
        std::printf("Unable to create an input fifo.\n");
        return false;
    }
    if (!g_context.video) g_context.video = new_fifo_buf(CODEC_OUTPUT_FIFO_BYTES, CODEC_OUTPUT_FIFO_RESERVE);
    if (!g_context.audio) g_context.audio = new_fifo_buf(CODEC_OUTPUT_FIFO_BYTES, CODEC_OUTPUT_FIFO_RESERVE);
    if (!g_context.video || !g_context.audio) {
        std::printf("Unable to create an output fifo.\n");
        return false;
    }
    return true;
}

void freeFifos() {
    // Only Codec_PlayTask changes the fifos; the feeder touches them in states 1 and 2 only.
    std::lock_guard<std::mutex> lock(g_demuxLock);
    free_fifo_buf(g_context.input);
    free_fifo_buf(g_context.video);
    free_fifo_buf(g_context.audio);
    // The nulls are relied on: makeFifos creates where it finds null, an update is ignored without
    // an input fifo, and demuxTask drops its chunk.
    g_context.input = g_context.video = g_context.audio = nullptr;
}

void callDemuxer(int option, DecoderEsInfo_t *es, int keep) {
    // Loaded once into a local, so the pointer tested is the pointer called even if another is
    // registered meanwhile.
    if (Codec_DemuxerOption_t f = g_demuxerOption.load()) f(option, es, keep);
}

void callService(int option, DecoderEsInfo_t *es) {
    if (Codec_ServiceOption_t f = g_serviceOption.load()) f(option, es);
}

// Keeps two stream lists: kept is the last one received, es the one handed to the callbacks. A
// stop therefore passes on the list playback was started with, unless a callback has changed it.
void playTask(void *raw) {
    auto *entry = static_cast<KS_TaskEntry_t *>(raw);
    DecoderEsInfo_t kept{};
    DecoderEsInfo_t es{};
    for (;;) {
        KS_QueueMsg_t msg{};
        // Nothing happens between commands: no time-out to wake for.
        if (KS_ReceiveQueue(&entry->queue, &msg, KS_WAIT_FOREVER) != 1) continue;
        const u32 cmd = msg.cmd;
        // These commands leave the kept list alone, so a restart plays the last list received. For
        // the others a payload shorter than the list is ignored and the old list stays.
        if (cmd == CODEC_PLAY_PARSED || cmd == CODEC_PLAY_STOP_KEEP || cmd == CODEC_PLAY_RESTART)
            std::printf("..\n");
        else if (msg.payload && msg.length >= sizeof kept)
            std::memcpy(&kept, msg.payload, sizeof kept);
        // The payload belongs to the receiver, so it is freed here for every command, including
        // unknown ones.
        KS_Free(msg.payload);
        switch (cmd) {
        case CODEC_PLAY_START:
        case CODEC_PLAY_RESTART:
            if (!makeFifos()) break;
            es = kept;
            callDemuxer(CODEC_OPTION_START, &es, 0);
            callService(CODEC_OPTION_START, &es);
            MC_Codec_AudioQueueSendMsg(AUDIOQUEUE_MSG_START, nullptr, 0);
            break;
        case CODEC_PLAY_UPDATE:
            // No input fifo means that nothing plays; an update then has nothing to rebuild.
            if (!g_context.input) break;
            es = kept;
            callDemuxer(CODEC_OPTION_RESTART, &es, 0);
            callService(CODEC_OPTION_RESTART, &es);
            MC_Codec_AudioQueueSendMsg(AUDIOQUEUE_MSG_START, nullptr, 0);
            break;
        case CODEC_PLAY_STOP:
        case CODEC_PLAY_STOP_KEEP:
            // The demultiplexer is stopped before the fifos are freed, because the kit works on
            // their reader and writer ends until then.
            callDemuxer(CODEC_OPTION_STOP, &es, cmd == CODEC_PLAY_STOP_KEEP ? 1 : 0);
            callService(CODEC_OPTION_STOP, &es);
            freeFifos();
            MC_Codec_AudioQueueSendMsg(AUDIOQUEUE_MSG_STOP, nullptr, 0);
            break;
        case CODEC_PLAY_PARSED:
            if (Codec_AddStreams_t f = g_addStreams.load()) f(0);
            break;
        default:
            break;
        }
    }
}

// Translates a PID into the kit's stream index within one program, or -1 if it is not there. A
// stream whose format cannot be read is skipped and does not end the search. The caller holds the
// demux lock.
int searchStreamIndex(u32 programIndex, u32 streams, u16 pid) {
    for (u32 i = 0; i < streams; ++i) {
        mp2dmux_stream_format format{};
        if (mp2DemuxGetStreamFormat(g_demux, &format, programIndex, i) != 0) {
            std::printf("[%s] mp2DemuxGetStreamFormat failed!\n", "_codec_SearchStreamIdxByProgramIdx");
            continue;
        }
        if (format.pid == pid) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

extern "C" {

int MC_Codec_CreatePlayTask(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        s_DecoderPlayTaskid = KS_CreateTask("Codec_PlayTask", playTask, 0, 0, 0x40000, 10, KS_QUEUE_RETURN_FULL,
                                            sizeof(KS_QueueMsg_t), 10, 1, 10);
    });
    return 0;
}

int MC_Codec_Init(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        _codec_VideoInit();
        const u32 timer = TIMER_OpenAppTimer();
        if (timer == TIMER_INVALID_ID) {
            std::printf("[%s] TIMER_OpenAppTimer failed!\n", "_codec_resetChannelTimerInit");
        } else {
            if (TIMER_SetTimerParameter(timer, CODEC_RESET_MS, _codec_resetChannelTimerCallback, 0, 0) != 0)
                std::printf("[%s] TIMER_SetTimerParameter failed!\n", "_codec_resetChannelTimerInit");
            g_resetTimer = timer;
        }
        // Replaces whatever was registered before the first initialisation, so a caller that wants
        // its own callbacks must register them afterwards.
        Codec_RegisterAddStreams(MC_Codec_AddStreams);
        Codec_RegisterServiceOption(MC_Codec_ServiceOption);
        Codec_RegisterDemuxerOption(MC_Codec_DemuxerOption);
        u32 id = 0;
        // The thread may run at once: the state is still stopped, so it waits until the first
        // start.
        KS_OsHighThreadCreate(0x40000, demuxTask, nullptr, 1, &id);
        _codec_RecordService(nullptr);
    });
    return 0;
}

void Codec_RegisterDemuxerOption(Codec_DemuxerOption_t callback) {
    // Null is ignored, so a registered callback can be replaced but not removed.
    if (callback) g_demuxerOption = callback;
}
void Codec_RegisterServiceOption(Codec_ServiceOption_t callback) {
    if (callback) g_serviceOption = callback;
}
void Codec_RegisterAddStreams(Codec_AddStreams_t callback) {
    if (callback) g_addStreams = callback;
}

int MC_Codec_DemuxerOption(int option, DecoderEsInfo_t *es, int keepPicture) {
    // The range test relies on START being the lowest option and STOP the highest.
    if (option < CODEC_OPTION_START || option > CODEC_OPTION_STOP) return -1;
    std::printf("[%s] called, eOption:%d\n", "MC_Codec_DemuxerOption", option);
    if (option == CODEC_OPTION_STOP) return stopDemux(keepPicture);
    // A restart is not counted as a new start and leaves the reset timer running as it was.
    if (option == CODEC_OPTION_START) {
        ++g_starts;
        startResetTimer();
    }
    return startDemux(option, es);
}

int MC_Codec_ServiceOption(int option, DecoderEsInfo_t *es) {
    if (!es) {
        std::printf("[%s] invalid param!\n", "MC_Codec_ServiceOption");
        return -1;
    }
    if (option == CODEC_OPTION_START || option == CODEC_OPTION_RESTART)
        _codec_RecordService(es);
    else if (option == CODEC_OPTION_STOP)
        _codec_RecordService(nullptr);
    return 0;
}

// Matches the recorded service to what the kit has parsed: first the program by its number, then
// each stream by its PID. The lock is held throughout, so neither the kit nor the state can change
// halfway.
int MC_Codec_AddStreams(int) {
    // Only the parse of the current start adds: a message 3 of an older one finds another state.
    std::lock_guard<std::mutex> lock(g_demuxLock);
    if (g_demuxState != CODEC_DEMUX_PARSED || !g_demux) return -1;
    mp2dmux_file_info file{};
    if (mp2DemuxGetFileInfo(g_demux, &file) != 0) return -1;
    std::printf("prog_number:%d, transport_stream_id:0x%04x, ts_packet_size:%d, file_size:%lld\n",
                static_cast<int>(file.program_count), file.transport_stream_id, static_cast<int>(file.packet_size),
                static_cast<long long>(file.size));
    const codec_serviceInfo_t service = _codec_GetServiceInfo();
    if (file.program_count == 0 || file.packet_size != MP2DMUX_PACKET_SIZE || !service.m_bIsValid) {
        std::printf("[%s] ERROR!!! program_count:%d, ts_packet_size:%d, m_bIsValid:%d\n", "MC_Codec_AddStreams",
                    static_cast<int>(file.program_count), static_cast<int>(file.packet_size),
                    static_cast<int>(service.m_bIsValid));
        return -1;
    }
    int programIndex = -1;
    mp2dmux_program_info program{};
    for (u32 i = 0; i < file.program_count; ++i) {
        mp2dmux_program_info candidate{};
        if (mp2DemuxGetProgramInfo(g_demux, &candidate, i) != 0) {
            std::printf("[%s] mp2DemuxGetProgramInfo failed!\n", "MC_Codec_AddStreams");
            continue;
        }
        if (candidate.program_number == service.serviceId) {
            programIndex = static_cast<int>(i);
            program = candidate;
            break;
        }
    }
    // The service's program is not in the parsed data. The state stays parsed, so the feeder rests
    // until the next start.
    if (programIndex < 0) return 0;
    bool added = false;
    for (u32 s = 0; s < service.count; ++s) {
        const u8 type = service.streams[s].streamType;
        if (!_codec_IsVideoType(type) && !_codec_IsAudioType(type)) {
            std::printf("unsupported streamType:%d\n", static_cast<int>(type));
            continue;
        }
        const int streamIndex = searchStreamIndex(static_cast<u32>(programIndex), program.stream_count,
                                                  service.streams[s].pid);
        // A stream the parsed program lacks is passed over, so a service can play with the rest.
        if (streamIndex < 0) continue;
        mp2dmux_add_stream add{};
        add.program_index = static_cast<u32>(programIndex);
        add.stream_index = static_cast<u32>(streamIndex);
        if (_codec_IsVideoType(type)) {
            mc_stream_object_t &reader = g_context.video->reader;
            // The reader's callback is chosen before the stream is added, so output finds it in
            // place. A video type other than MPEG-2 and H.264 goes to the HEVC callback.
            reader.auxinfo = type == zeb::psi::stream_type::kMpeg2Video ? _codec_mp2v_auxinfo_fifo
                             : type == zeb::psi::stream_type::kH264   ? _codec_avc_auxinfo_fifo
                                                                      : _codec_hevc_auxinfo_fifo;
            add.output = &g_context.video->writer;
            if (mp2DemuxStreamModeAddStream(g_demux, &add) != 0) {
                std::printf("call mp2DemuxStreamModeAddStream Video failed!\n");
                return -1;
            }
        } else {
            mc_stream_object_t &reader = g_context.audio->reader;
            // Chosen by type alone: with the Dolby path off, MC_Codec_DolbyStreamNotify itself
            // passes its calls to _codec_audio_auxinfo_fifo.
            reader.auxinfo = isDolbyType(type) ? MC_Codec_DolbyStreamNotify : _codec_audio_auxinfo_fifo;
            reader.context = &g_context.audio;
            add.output = &g_context.audio->writer;
            if (mp2DemuxStreamModeAddStream(g_demux, &add) != 0) {
                std::printf("call mp2DemuxStreamModeAddStream Audio failed!\n");
                return -1;
            }
            std::printf("audio stream index:%d\n", streamIndex);
        }
        added = true;
    }
    // One added stream is enough to begin decoding. The feeder is woken here but gets on once this
    // function has released the lock.
    if (added) {
        g_demuxState = CODEC_DEMUX_DECODING;
        g_demuxFeeding.notify_all();
    }
    return 0;
}

int _codec_FeedInputFifo(fifo_buf_t *input, const u8 *data, u32 length) {
    if (!input || !data || length == 0) return -1;
    // Returns -1 if nothing could be copied. An error the kit reports on copied bytes is logged
    // and still gives 0.
    return pushToKit(input, data, length, false) ? 0 : -1;
}

int _codec_GetDemuxState(void) {
    std::lock_guard<std::mutex> lock(g_demuxLock);
    return g_demuxState;
}

// Runs when the time given for a channel to start is over, and resets the channel if an expected
// kind of stream has not arrived. An invalid service counts as incomplete, whereas a valid one
// that lists neither audio nor video counts as complete.
void _codec_resetChannelTimerCallback(u64) {
    const codec_serviceInfo_t service = _codec_GetServiceInfo();
    bool hasAudio = false, hasVideo = false;
    for (u32 i = 0; i < service.count; ++i) {
        hasAudio |= _codec_IsAudioType(service.streams[i].streamType) != 0;
        hasVideo |= _codec_IsVideoType(service.streams[i].streamType) != 0;
    }
    // Only the kinds the service has are waited for: a radio service has no video to arrive.
    const bool complete = service.m_bIsValid && (!hasAudio || service.audioArrived) && (!hasVideo || service.videoArrived);
    if (complete) {
        std::printf("--Got both Audio and Video, current service:0x%04x--\n", service.serviceId);
        return;
    }
    std::printf("--failed to get AV, A:%d, V:%d--\n", service.audioArrived, service.videoArrived);
    std::printf("--reset current channel--\n");
    _codec_ResetChannel();
}

}  // extern "C"
