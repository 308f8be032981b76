/*
 * Turns the PMT of the playing service into running decoders and a list of choices for the user
 * interface. PLAY_SendMsg queues commands for the task "play", which alone changes the stream
 * tables once it runs, so these need no lock. A PMT closes the old streams, refills the tables,
 * starts the decoders if decoding is on and reports the audio languages, teletext and subtitles.
 * Later choices are looked up in those tables. PLAY_Init has to run before commands are sent.
 */
#include "play.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "ci_cas.h"
#include "ks_task.h"
#include "ks_trace.h"
#include "mw_event.h"
#include "play_streams.h"

namespace {

constexpr u32 kTraceModule = PLAY_TRACE_MODULE;
constexpr u32 kLoopPauseMs = 10;
constexpr u32 kChoiceSize = sizeof(MoreInfoEntry_t);

// Records of fixed count, so nothing is freed at program end under the running task.
template <typename Record, size_t N>
struct Records {
    std::array<Record, N> items{};
    size_t count = 0;
    const Record *begin() const { return items.data(); }
    const Record *end() const { return items.data() + count; }
    // Records beyond N are dropped without a trace: with N = 4 and six records the first four
    // stay, in order. Older items past count remain in the array but lie outside begin() and
    // end().
    void assign(const std::vector<Record> &from) {
        count = std::min(from.size(), N);
        std::copy_n(from.begin(), count, items.begin());
    }
    void clear() { count = 0; }
};

// Everything below belongs to the task "play" alone.
struct PlayState {
    PLAY_Es_t es[PLAY_MAX_ES];                                     // g_stEsStreams
    // Runs index for index with es. PLAY_EsClose does not reset it, so an element counts only
    // while its entry is open; keepStream writes it anew.
    bool commentary[PLAY_MAX_ES] = {};                             // of the open audio entries
    Records<TeletextEsInfo_T, PLAY_MAX_TELETEXT> teletext;         // g_stTeletextEsInfo, g_bMaxTeletextEsCnt
    Records<SubtitleEsInfo_T, PLAY_MAX_SUBTITLES> subtitles;       // g_stSubtitleEsInfo, g_bMaxSubtitleEsCnt
    u16 serviceId = 0xFFFF;                                        // s_dwServiceId
    // Holds 0 only until the first closeStreams; from then on PLAY_NO_PID or the PID of the audio
    // picked.
    u16 decodeAudioPid = 0;                                        // g_wDecodeAudioPid
    // Follows the decode commands, not the decoders: it can be true with nothing open, and the
    // next PMT then starts decoding at once.
    bool decoding = false;                                         // g_bIsDecode
};
PlayState g_play;

std::atomic<u32> g_dwDefaultAudioLanguage{PLAY_LANG_GERMAN};
std::atomic<u32> s_PlayTaskid{0};
std::mutex g_initMutex;
bool s_bIsPlayTaskRun = false;

void resetTables() {
    for (PLAY_Es_t &entry : g_play.es) entry = PLAY_Es_t{PLAY_ES_OTHER, PLAY_LANG_NONE, PLAY_NO_PID, 0, 0};
    g_play.teletext.clear();
    g_play.subtitles.clear();
}

bool isAv(const PLAY_Es_t &entry) { return entry.open && (entry.kind == PLAY_ES_AUDIO || entry.kind == PLAY_ES_VIDEO); }

void addDecoderEs(DecoderEsInfo_t &set, const PLAY_Es_t &entry) {
    if (set.count >= DECODER_ES_MAX) return;
    DecoderEsEntry_t &es = set.entries[set.count++];
    es.valid = 1;
    es.pid = entry.pid;
    es.streamType = entry.streamType;
}

DecoderEsInfo_t decoderSet(u16 serviceId) {
    DecoderEsInfo_t set{};
    set.serviceId = serviceId;
    return set;
}

void sendDecoderEvent(u32 event, const DecoderEsInfo_t &set, const char *function, const char *name) {
    EVENT_SendEvent(event, &set, sizeof set);
    diag_printf_notify(kTraceModule, "%s() - Play Module Send %s\n", function, name);
}

// ProcessESClose: stops the decoders of the open audio and video and empties the tables.
void closeStreams() {
    g_play.decodeAudioPid = PLAY_NO_PID;
    g_play.teletext.clear();
    g_play.subtitles.clear();
    DecoderEsInfo_t set = decoderSet(g_play.serviceId);
    // The stop event is put together before the entries are closed, because PLAY_EsClose wipes the
    // PIDs it has to list.
    for (const PLAY_Es_t &entry : g_play.es) {
        if (isAv(entry)) addDecoderEs(set, entry);
    }
    if (set.count > 0) {
        sendDecoderEvent(EVENT_SET_DECODER_PLAY_STOP, set, "PLAY_StopToDecodeAllEs", "EVENT_SET_DECODER_PLAY_STOP");
    }
    for (PLAY_Es_t &entry : g_play.es) PLAY_EsClose(&entry);
}

// PLAY_DecodeAllEs: the first video and the audio of the preferred language (else the first
// audio), in table order. A commentary for the visually impaired is the language's sound only
// when the language has no other.
void decodeAll(u16 serviceId, u32 language) {
    int video = -1;
    int firstAudio = -1;
    int chosenAudio = -1;
    int commentary = -1;
    // The search ends once the video and an ordinary audio in the language are found. Example with
    // German preferred: entry 0 video, 1 English audio, 2 German commentary, 3 German audio gives
    // entries 0 and 3. Without entry 3 the commentary 2 is taken, and without both the English
    // audio 1.
    for (int i = 0; i < PLAY_MAX_ES && (video < 0 || chosenAudio < 0); ++i) {
        const PLAY_Es_t &entry = g_play.es[i];
        if (!entry.open) continue;
        if (entry.kind == PLAY_ES_VIDEO && video < 0) video = i;
        if (entry.kind != PLAY_ES_AUDIO) continue;
        if (firstAudio < 0) firstAudio = i;
        if (entry.language != language) continue;
        if (!g_play.commentary[i] && chosenAudio < 0) chosenAudio = i;
        if (g_play.commentary[i] && commentary < 0) commentary = i;
    }
    if (chosenAudio < 0) chosenAudio = commentary;
    if (chosenAudio < 0) chosenAudio = firstAudio;
    if (chosenAudio >= 0) g_play.decodeAudioPid = g_play.es[chosenAudio].pid;

    DecoderEsInfo_t set = decoderSet(serviceId);
    std::vector<int> taken;
    if (video >= 0) taken.push_back(video);
    if (chosenAudio >= 0) taken.push_back(chosenAudio);
    // Back in table order, so an audio listed before the video also precedes it in the event.
    std::sort(taken.begin(), taken.end());
    for (int i : taken) addDecoderEs(set, g_play.es[i]);
    // With nothing to play no event goes out; the decoding flag stays set and the next PMT tries
    // again.
    if (set.count == 0) return;
    ST_SetAudioPid(g_play.decodeAudioPid);
    sendDecoderEvent(EVENT_SET_DECODER_PLAY_START, set, "PLAY_DecodeAllEs", "EVENT_SET_DECODER_PLAY_START");
}

void addMoreInfo(MoreInfo_t &info, u32 kind, u32 language, u16 pid, u8 streamType) {
    // When the list is full, further choices are dropped. Subtitles are added last, so they are
    // the first to be lost.
    if (info.count >= MORE_INFO_MAX) return;
    info.entries[info.count++] = MoreInfoEntry_t{kind, language, pid, streamType, 0};
}

// NotifyEsMoreInfoToUI: the audio languages, the teletext pages and subtitles to choose from.
void notifyChoices() {
    MoreInfo_t info{};
    for (const PLAY_Es_t &entry : g_play.es) {
        if (entry.open && entry.kind == PLAY_ES_AUDIO && entry.language != PLAY_LANG_NONE) {
            addMoreInfo(info, MORE_INFO_AUDIO, entry.language, entry.pid, entry.streamType);
        }
    }
    for (const TeletextEsInfo_T &record : g_play.teletext) {
        // One entry for the stream itself, then one for each subtitle page: a record with pages of
        // types 1, 2 and 5 gives three entries. openTeletextSubtitle accepts the same two types,
        // so both tests must stay alike.
        addMoreInfo(info, MORE_INFO_TELETEXT, PLAY_LANG_NONE, record.pid, record.streamType);
        for (u8 i = 0; i < record.count; ++i) {
            const TeletextPage_T &page = record.pages[i];
            if (page.teletextType != 2 && page.teletextType != 5) continue;
            addMoreInfo(info, MORE_INFO_TELETEXT_SUBTITLE, PLAY_LanguageIndex(page.language), record.pid,
                        record.streamType);
        }
    }
    for (const SubtitleEsInfo_T &record : g_play.subtitles) {
        addMoreInfo(info, MORE_INFO_SUBTITLE, record.language, record.pid, record.streamType);
    }
    if (info.count > 0) EVENT_SendEvent(EVENT_MORE_ES_INFO, &info, sizeof info);
}

// PLAY_EsOpenAndLock: the first entry not open takes the stream.
void keepStream(const zeb::play::StreamChoice &stream) {
    // processPmt has emptied the table before, so streams are stored in the order of pmt.streams,
    // and those past PLAY_MAX_ES are traced and left out.
    for (size_t i = 0; i < PLAY_MAX_ES; ++i) {
        PLAY_Es_t &entry = g_play.es[i];
        if (entry.open) continue;
        entry = PLAY_Es_t{stream.kind, stream.language, stream.pid, stream.streamType, 1};
        g_play.commentary[i] = stream.commentary;
        return;
    }
    diag_printf_error(kTraceModule, "PLAY_EsOpenAndLock() failed to get the  ES  .\r\n");
}

void processPmt(const u8 *section, u32 length) {
    if (!section || length == 0) {
        diag_printf_error(kTraceModule, "ProcessPmtData()- invalid parameters. \r\n");
        return;
    }
    // The old streams end while g_play still holds the old service id, so the stop event names the
    // service that ends. Since this comes before the section is read, an unreadable PMT leaves the
    // tables empty.
    closeStreams();
    if (cas_send_program_pmt(section, static_cast<i32>(length)) != 0) {
        diag_printf_error(kTraceModule, "ProcessPmtData()- send pmt failed. \r\n");
    }
    zeb::play::PmtStreams pmt;
    if (!zeb::play::readPmtStreams(section, length, pmt)) {
        diag_printf_error(kTraceModule, "ProcessPmtData()- invalid PMT of %u bytes dropped. \r\n", length);
        return;
    }
    g_play.serviceId = pmt.serviceId;
    for (const zeb::play::StreamChoice &stream : pmt.streams) keepStream(stream);
    g_play.teletext.assign(pmt.teletext);
    g_play.subtitles.assign(pmt.subtitles);
    // With decoding off the tables are filled and the choices reported all the same; a later
    // PLAY_CMD_DECODE_START works from these tables.
    if (g_play.decoding) decodeAll(g_play.serviceId, g_dwDefaultAudioLanguage.load());
    notifyChoices();
    diag_printf_info(kTraceModule, "ProcessPmtData()- return.\r\n");
}

// A choice record of the user interface, when the payload holds one.
bool readChoice(const KS_QueueMsg_t &msg, MoreInfoEntry_t &choice, const char *function) {
    if (!msg.payload || msg.length < kChoiceSize) {
        diag_printf_error(kTraceModule, "%s()- invalid parameters. \r\n", function);
        return false;
    }
    std::memcpy(&choice, msg.payload, kChoiceSize);
    return true;
}

// PLAY_DecodeEsUpdateAudioPid: the first video and the chosen audio (else the first audio).
void updateAudio(u16 pid) {
    DecoderEsInfo_t set = decoderSet(g_play.serviceId);
    const PLAY_Es_t *video = nullptr;
    const PLAY_Es_t *chosen = nullptr;
    const PLAY_Es_t *firstAudio = nullptr;
    for (const PLAY_Es_t &entry : g_play.es) {
        if (!entry.open) continue;
        if (entry.kind == PLAY_ES_VIDEO && !video) video = &entry;
        if (entry.kind != PLAY_ES_AUDIO) continue;
        if (!firstAudio) firstAudio = &entry;
        // A PID of PLAY_NO_PID or above never matches, so such a choice, like a PID that is not in
        // the table, falls back to the first audio.
        if (!chosen && entry.pid == pid && pid < PLAY_NO_PID) chosen = &entry;
    }
    if (!chosen) chosen = firstAudio;
    if (video) addDecoderEs(set, *video);
    if (chosen) addDecoderEs(set, *chosen);
    if (set.count == 0) return;
    sendDecoderEvent(EVENT_SET_DECODER_PLAY_UPDATE, set, "PLAY_DecodeEsUpdateAudioPid",
                     "EVENT_SET_DECODER_PLAY_UPDATE");
}

void processAudioChoice(const KS_QueueMsg_t &msg) {
    MoreInfoEntry_t choice{};
    if (!readChoice(msg, choice, "ProcessAudioLanguageChange")) return;
    // Choosing the current audio again changes nothing. The start value 0 lasts until the first
    // closeStreams, and a choice made before that is ignored.
    if (choice.pid != g_play.decodeAudioPid && g_play.decodeAudioPid != 0) {
        g_play.decodeAudioPid = choice.pid;
        if (g_play.decoding) updateAudio(choice.pid);
    }
    diag_printf_info(kTraceModule, "ProcessAudioLanguageChange()- return,rc = 0x%x\r\n", 0);
}

void processLanguage(const KS_QueueMsg_t &msg) {
    if (!msg.payload || msg.length < 1) {
        diag_printf_error(kTraceModule, "ProcessAudioLanguageChange()- invalid parameters. \r\n");
        return;
    }
    // A single byte, so values 0 to 255. The sound now playing does not change; decodeAll reads
    // the value at the next decoding start or PMT.
    g_dwDefaultAudioLanguage = static_cast<const u8 *>(msg.payload)[0];
}

void processStartTeletext(const KS_QueueMsg_t &msg) {
    MoreInfoEntry_t choice{};
    if (!readChoice(msg, choice, "ProcessStartTeletext")) return;
    for (const TeletextEsInfo_T &record : g_play.teletext) {
        if (record.kind == choice.kind && record.pid == choice.pid && record.streamType == choice.streamType) {
            ST_TeletextOpen(record);
            return;
        }
    }
}

void openTeletextSubtitle(const MoreInfoEntry_t &choice) {
    for (const TeletextEsInfo_T &record : g_play.teletext) {
        if (record.pid != choice.pid || record.streamType != choice.streamType) continue;
        for (u8 i = 0; i < record.count; ++i) {
            const TeletextPage_T &page = record.pages[i];
            const bool subtitlePage = page.teletextType == 2 || page.teletextType == 5;
            if (subtitlePage && PLAY_LanguageIndex(page.language) == choice.language) {
                ST_TeletextSubtitleOpen(page.magazine, page.page, record);
                return;
            }
        }
        // The first record with this PID and stream type decides: if it has no subtitle page in
        // the language nothing opens, and later records are not searched.
        return;
    }
}

void processSetSubtitle(const KS_QueueMsg_t &msg) {
    MoreInfoEntry_t choice{};
    if (!readChoice(msg, choice, "ProcessSetSubtitle")) return;
    if (choice.kind == MORE_INFO_TELETEXT_SUBTITLE) {
        openTeletextSubtitle(choice);
        return;
    }
    if (choice.kind != MORE_INFO_SUBTITLE) return;
    for (const SubtitleEsInfo_T &record : g_play.subtitles) {
        // The language takes part because one PID can carry subtitles in several languages, which
        // PID and stream type alone would not tell apart.
        if (record.kind == ST_SUBTITLE_KIND && record.pid == choice.pid && record.streamType == choice.streamType &&
            record.language == choice.language) {
            ST_SubtitleOpen(record);
            return;
        }
    }
}

void processCloseSubtitle(const KS_QueueMsg_t &msg) {
    MoreInfoEntry_t choice{};
    if (!readChoice(msg, choice, "ProcessCloseSubtitle")) return;
    if (choice.kind == MORE_INFO_TELETEXT_SUBTITLE) ST_TeletextSubtitleClose();
    if (choice.kind == MORE_INFO_SUBTITLE) ST_SubtitleClose();
}

void handle(const KS_QueueMsg_t &msg) {
    switch (msg.cmd) {
        case PLAY_CMD_PMT:
            processPmt(static_cast<const u8 *>(msg.payload), msg.length);
            break;
        case PLAY_CMD_AUDIO:
            processAudioChoice(msg);
            break;
        case PLAY_CMD_LANGUAGE:
            processLanguage(msg);
            break;
        case PLAY_CMD_TELETEXT_OPEN:
            processStartTeletext(msg);
            break;
        case PLAY_CMD_TELETEXT_CLOSE:
            ST_TeletextClose();
            break;
        case PLAY_CMD_SUBTITLE_OPEN:
            processSetSubtitle(msg);
            break;
        case PLAY_CMD_SUBTITLE_CLOSE:
            processCloseSubtitle(msg);
            break;
        case PLAY_CMD_CLOSE:
            // Leaves the decoding flag alone, so if decoding was on, the next PMT starts the
            // decoders without a new start command.
            closeStreams();
            break;
        case PLAY_CMD_DECODE_START:
            // A repeated start is ignored; otherwise the start event would go out again for
            // streams already being decoded.
            if (!g_play.decoding) {
                g_play.decoding = true;
                decodeAll(g_play.serviceId, g_dwDefaultAudioLanguage.load());
            }
            break;
        case PLAY_CMD_DECODE_STOP:
            // With the flag cleared, the next PMT fills the tables without starting decoders.
            // closeStreams empties the tables too, so a start command finds nothing to play until
            // another PMT has arrived.
            g_play.decoding = false;
            closeStreams();
            break;
        default:
            break;
    }
}

void Play_task(void *raw) {
    const u32 taskId = static_cast<KS_TaskEntry_t *>(raw)->taskId;
    diag_printf_notify(kTraceModule, "Play_task()- start\r\n");
    zeb::serveQueue(taskId, kTraceModule, "Play_task()- recv msg error\r\n", [](const KS_QueueMsg_t &msg) {
        handle(msg);
        // Spaces the commands: with 10 ms after each, ten queued commands take at least 100 ms.
        KS_Sleep(kLoopPauseMs);
    });
}

}  // namespace

extern "C" {

int PLAY_Init(void) {
    std::lock_guard<std::mutex> guard(g_initMutex);
    if (s_bIsPlayTaskRun) {
        diag_printf_error(kTraceModule, "PLAY_Init() have run\r\n");
        return 1;
    }
    // Must come before the task is created: from then on the tables belong to the task and no lock
    // protects them.
    resetTables();
    s_bIsPlayTaskRun = true;
    s_PlayTaskid = KS_CreateModuleTask("play", Play_task, 0x10000, sizeof(KS_QueueMsg_t));
    return 0;
}

int PLAY_SendMsg(u32 cmd, const void *data, u32 length) {
    const int result = KS_SendCmd(s_PlayTaskid.load(), cmd, 0, data, length, kTraceModule);
    if (result == -1) diag_printf_error(kTraceModule, "PLAY_SendMsg()- fail to KS_Malloc memory. \r\n");
    return result;
}

void SetDefaultAudioLanguage(u32 language) { g_dwDefaultAudioLanguage = language; }

// Resets the table entry only; the decoders are not told, which is why closeStreams sends the stop
// event first. Null or an entry that is not open changes nothing, and the result is 0 either way.
int PLAY_EsClose(PLAY_Es_t *entry) {
    if (entry && entry->open) *entry = PLAY_Es_t{PLAY_ES_OTHER, PLAY_LANG_NONE, PLAY_NO_PID, 0, 0};
    return 0;
}

}  // extern "C"
