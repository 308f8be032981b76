/*
 * Finds out which software the stick runs, compares it with the version the host offers, and sends
 * a firmware file to the stick in numbered blocks. The stick's answers enter through
 * SAS_UPGRADE_Process; the download result is settled there at once, while the replies meant for
 * the task are queued with SAS_UPGRADE_SendMsg. The task hands its queue to UpgradeTask, whose
 * status decides which step of the version check may come next. A transfer runs from updateDongle
 * through sas_send_SDL_get and sas_send_SDL_split to sas_send_SDL_block. SAS_UPGRADE_Init has to
 * come first, since posting without a task fails. The threads meet in g_taskId and g_resultOwed.
 */
#include "sas_upgrade.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "byte_reader.h"
#include "ci_apdu.h"
#include "ci_mmi.h"
#include "ks_task.h"
#include "ks_trace.h"
#include "mw_event.h"
#include "sas_upgrade_parse.h"
#include "stick_cmd_channel.h"

namespace {

using zeb::upgrade::LoaderState;
using zeb::upgrade::SoftwareRecord;

constexpr u32 kTraceModule = KS_TRACE_MOD_UPGRADE;
constexpr u32 kTransferTraceModule = KS_TRACE_MOD_STICK;

// The block's SAS_async_msg head, message_nb and message_len, as the stick's loader takes it.
constexpr u8 kBlockAsyncHead[3] = {0xFF, 0xFF, 0xFF};
constexpr u32 kBlockHeadSize = 14;  // private tag, length, file size, count, id, n
constexpr u32 kUpgradeRequestBodySize = 11;
// New version announced: the highest status a new-version request is taken in, besides checking.
constexpr u8 kStatusNewVersion = 5;

// Zero stands for no task. SAS_UPGRADE_Init writes it under g_initLock, but SAS_UPGRADE_SendMsg
// reads it without the lock, so it has to be atomic.
std::atomic<u32> g_taskId{0};
// Joins the test of g_taskId and the creation into one step, so two simultaneous callers cannot
// start two tasks.
std::mutex g_initLock;
// A firmware file went to the stick and its download result has not come: set by the task before
// the first block, taken by the result (on the command reader's thread) or by the stick leaving.
std::atomic<bool> g_resultOwed{false};

using FileFree = int (*)(std::FILE *);
using KsBlock = std::unique_ptr<u8, void (*)(void *)>;

// Everything the task keeps; only the task touches it.
struct UpgradeState {
    // Gates the version check: stick ready, information received, waiting for the new parameters,
    // user accepted. The file transfer and the update request and reply do not look at it.
    u8 status = SAS_UPGRADE_STATUS_NO_STICK;
    // Filled by two replies: the type reply gives indexes 0, 1, 2, 4 and 5, with 2 and 4 holding
    // the same value, and the information reply gives index 3. newSW has to keep the same order,
    // because CompareStickSWVersion takes both records.
    SoftwareRecord stickSW{};  // st_ZazudaStickSWParam
    SoftwareRecord newSW{};    // st_ZazudaStickNewSWParam
    u8 stickRunsLoader = 0;    // s_IsStickRunLoader
    // Written by loaderRequest. enterLoader clears the offset, length and error but leaves the
    // command, which corrupted() tests later.
    LoaderState loader;
    // Remembers a check asked for before the stick's information is in; saveCamInfo then runs the
    // check itself.
    u8 receivedUiCommand = 0;  // s_IsRecUICmd
    std::string firmwarePath;  // s_bNewSWaddress
};

void sendEvent(u32 event, u8 value) { EVENT_SendEvent(event, &value, 1); }

// Event 17 for a failure: {0, code big-endian}.
void sendUpgradeFailure(u32 code) {
    // The leading zero marks the failure; success goes out as a single byte 1. Code 0x102 gives 00
    // 00 00 01 02.
    u8 status[EVENT_STICK_UPGRADE_STATUS_LONG_SIZE] = {0};
    asnWriteInt32(status + 1, code);
    EVENT_SendEvent(EVENT_STICK_UPGRADE_STATUS, status, sizeof status);
}

// The stick's answer to a download ends it: one it cannot be read from is a failure, or the
// window would wait for a result for ever. An answer no sent file awaits (none sent, the upgrade
// already failed, a second answer) is dropped: it would report a failed upgrade as a success.
void downloadResult(const u8 *data, u32 length) {
    // The exchange reads and clears the flag in one step, so when the result and the stick's
    // removal coincide, one of the two threads reports and the other finds nothing owed.
    if (!g_resultOwed.exchange(false)) {
        diag_printf_error(kTraceModule, "SAS_UPGRADE_Process()- download result of %u bytes awaited by no file, dropped\r\n",
                          length);
        return;
    }
    zeb::ByteReader in(data, length);
    const u32 result = in.u32();
    if (!in.ok()) {
        diag_printf_error(kTraceModule, "SAS_UPGRADE_Process()- download result of %u bytes taken as a failure\r\n", length);
        sas_send_SDL_notify(SAS_UPGRADE_ERROR_SEND);
        return;
    }
    sas_send_SDL_notify(result);
}

// The length_field of a block: the value n + 9, its size chosen by n + 18.
u32 writeBlockLengthField(u8 *out, u32 n) {
    // Traced: n = 100 gives sizing 118 and the single byte 6D; n = 110 gives sizing 128 and 81 77;
    // n = 238 gives sizing 256 and 82 00 F7. A general length writer, choosing the form by the
    // value, would give other bytes near these limits, for example one byte 77 for n = 110.
    const u32 value = n + 9;
    const u32 sizing = n + 18;
    if (sizing < 0x80) {
        out[0] = static_cast<u8>(value & 0x7F);
        return 1;
    }
    if (sizing < 0x100) {
        out[0] = 0x81;
        out[1] = static_cast<u8>(value);
        return 2;
    }
    if (sizing < 0x10000) {
        out[0] = 0x82;
        asnWriteInt16(out + 1, static_cast<u16>(value));
        return 3;
    }
    out[0] = 0x83;
    asnWriteInt24(out + 1, value);
    return 4;
}

// The whole firmware file, or an empty vector when it cannot be used.
std::vector<u8> sas_send_SDL_get(const std::string &path) {
    // The pointer closes the file on each of the early returns below, and does not call fclose
    // when the open failed.
    const std::unique_ptr<std::FILE, FileFree> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        diag_printf_error(kTransferTraceModule, "[DVB] [UPGRADE] %s() - failed to open file.\n", "sas_send_SDL_get");
        return {};
    }
    // Stays -1 when the seek to the end fails, so the next test covers that failure as well as one
    // of ftell. The same test moves back to the start, without which the read would begin at the
    // end of the file.
    long size = -1;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        diag_printf_error(kTransferTraceModule, "[DVB] [UPGRADE] %s() - failed to read file.\n", "sas_send_SDL_get");
        return {};
    }
    if (size < static_cast<long>(SAS_SDL_MIN_FILE_SIZE)) {
        diag_printf_error(kTransferTraceModule, "[DVB] [UPGRADE] %s() - size[%d] < min file size[%d]\n", "sas_send_SDL_get",
                          static_cast<int>(size), static_cast<int>(SAS_SDL_MIN_FILE_SIZE));
        return {};
    }
    // The block count is 16 bits: a larger file would go out numbered wrong.
    if (size > static_cast<long>(SAS_SDL_MAX_FILE_SIZE)) {
        diag_printf_error(kTransferTraceModule, "[DVB] [UPGRADE] %s() - size[%ld] > max file size[%u]\n", "sas_send_SDL_get",
                          size, SAS_SDL_MAX_FILE_SIZE);
        return {};
    }
    std::vector<u8> content;
    // resize reports lack of memory by throwing. Caught here, it becomes an ordinary refused file
    // and the task goes on serving its queue.
    try {
        content.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc &) {
        diag_printf_error(kTransferTraceModule, "[DVB] [UPGRADE] %s() - failed to malloc %d bytes.\n", "sas_send_SDL_get",
                          static_cast<int>(size));
        return {};
    }
    // A short read, as when the file shrinks after it was measured, refuses the whole file, so no
    // part of an incomplete image is sent.
    if (std::fread(content.data(), 1, content.size(), file.get()) != content.size()) {
        diag_printf_error(kTransferTraceModule, "[DVB] [UPGRADE] %s() - failed to read file.\n", "sas_send_SDL_get");
        return {};
    }
    return content;
}

// A path the user interface hands over: the whole of it names the file, or it is refused.
bool takePath(const KS_QueueMsg_t &msg, std::string &path) {
    const char *text = static_cast<const char *>(msg.payload);
    // A null payload counts as length 0 and is refused below before memchr could touch it.
    u32 length = text ? msg.length : 0;
    if (length > 0 && text[length - 1] == '\0') --length;  // its terminator
    // The limit applies after one trailing terminator is dropped. A zero byte further inside is
    // refused because fopen would stop there and open a different file from the one named.
    if (length == 0 || length >= SAS_UPGRADE_PATH_SIZE || std::memchr(text, '\0', length)) return false;
    path.assign(text, length);
    return true;
}

// The usual course is stickReady, saveCamType, saveCamInfo, check, notifyNewSoftware, userChoose.
// Handlers of this sequence return without effect when the status does not fit, so late or
// repeated commands do no harm to it. Commands are handled one after another on the task's thread,
// which is why the state needs no lock.
class UpgradeTask {
public:
    void handle(const KS_QueueMsg_t &msg) {
        const auto *data = static_cast<const u8 *>(msg.payload);
        // Handlers may rely on this: a null payload arrives with length 0, whatever the message
        // says, so testing the length is enough before reading data.
        const u32 length = data ? msg.length : 0;
        switch (msg.cmd) {
        case SAS_UPGRADE_CMD_RESET:
            return reset();
        case SAS_UPGRADE_CMD_SAS_READY:
            return stickReady();
        case SAS_UPGRADE_CMD_SAVE_CAM_INFO:
            return saveCamInfo(data, length);
        case SAS_UPGRADE_CMD_SAVE_CAM_TYPE:
            return saveCamType(data, length);
        case SAS_UPGRADE_CMD_REQ_CAM_NEW_VER:
            return requestNewVersion(data, length);
        case SAS_UPGRADE_CMD_CORRUPTED:
            return corrupted();
        case SAS_UPGRADE_CMD_REQ_NEW_SW_DATA:
            return loaderRequest(data, length);
        case SAS_UPGRADE_CMD_GET_CAM_NEW_SW:
            diag_printf_info(kTraceModule, "ProcessSASUpgradeGetCamNewSWCmd()- loader request of %u bytes\r\n", length);
            return;
        case SAS_UPGRADE_CMD_NOTIFY_NEW_SW_PARAM:
            return notifyNewSoftware(data, length);
        case SAS_UPGRADE_CMD_USER_CHOOSE:
            return userChoose(data, length);
        case SAS_UPGRADE_CMD_UPDATE_DONGLE:
            return updateDongle(msg);
        case SAS_UPGRADE_CMD_UPDATE_REPLY:
            return updateReply(data, length);
        case SAS_UPGRADE_CMD_DONGLE_UPDATE_REQ:
            return updateRequest(data, length);
        case SAS_UPGRADE_CMD_TRIGGER:
        case SAS_UPGRADE_CMD_STORE_STICK_DEVICE_ID:
        case SAS_UPGRADE_CMD_RETRIGGER:
            // They act only on a stored new image, which nothing stores.
            diag_printf_info(kTraceModule, "sas_upgrade_task()- command %u, nothing to do\r\n", msg.cmd);
            return;
        default:
            diag_printf_error(kTraceModule, "sas_upgrade_task()- recv msg command is %d.\r\n", static_cast<int>(msg.cmd));
        }
    }

private:
    // Returns to the state before a stick was present, so that the next ready command starts the
    // sequence again. The event tells listeners that no loader runs any more.
    void reset() {
        // The stick that took the file is gone: its result can no longer come.
        if (g_resultOwed.exchange(false)) {
            diag_printf_error(kTransferTraceModule, "[DVB] [UPGRADE] %s() - stick out before the download result.\r\n",
                              "ProcessSASUpgradeResetCmd");
            sas_send_SDL_notify(SAS_UPGRADE_ERROR_SEND);
        }
        s_.status = SAS_UPGRADE_STATUS_NO_STICK;
        s_.receivedUiCommand = 0;
        s_.newSW = SoftwareRecord{};
        s_.stickRunsLoader = 0;
        s_.loader = LoaderState{};
        sendEvent(EVENT_STICK_RUN_LOADER, s_.stickRunsLoader);
    }

    // Starts the questions to the stick: the type is asked for here, and its reply leads to the
    // request for the information. A second ready command is ignored until reset() has run.
    void stickReady() {
        if (s_.status != SAS_UPGRADE_STATUS_NO_STICK) return;
        s_.receivedUiCommand = 0;
        s_.status = SAS_UPGRADE_STATUS_STICK_READY;
        sas_send_request_by_private_tag(SAS_PRIVATE_TAG_GET_STICK_TYPE, "GTYP");
    }

    // The status stays unchanged here; saveCamInfo moves it on.
    void saveCamType(const u8 *data, u32 length) {
        if (s_.status != SAS_UPGRADE_STATUS_STICK_READY) return;
        zeb::upgrade::TypeReply reply;
        if (!zeb::upgrade::parseTypeReply(data, length, reply)) {
            diag_printf_error(kTraceModule, "ProcessSaveCamTypeCmd()- reply of %u bytes too short\r\n", length);
        } else if (reply.type == zeb::upgrade::kStickType) {
            SoftwareRecord &sw = s_.stickSW;
            if (reply.a != sw[1] || reply.b != sw[4] || reply.b != sw[2] || reply.d != sw[5] || reply.c != sw[0]) {
                sw[1] = reply.a;
                sw[4] = reply.b;
                sw[2] = reply.b;
                sw[5] = reply.d;
                sw[0] = reply.c;
            }
        }
        // Sent even when the reply was too short or of another type, because the sequence
        // continues only with the information reply. The stored record then keeps its earlier
        // values.
        sas_send_request_by_private_tag(SAS_PRIVATE_TAG_GET_STICK_INFO, "GCIN");
    }

    void saveCamInfo(const u8 *data, u32 length) {
        if (s_.status != SAS_UPGRADE_STATUS_STICK_READY) return;
        u16 sequence = 0;
        // An unreadable reply leaves the sequence number as it was, but the status still advances
        // so that a waiting check is not held up.
        if (zeb::upgrade::parseSoftwareSequence(data, length, sequence)) s_.stickSW[3] = sequence;
        s_.status = SAS_UPGRADE_STATUS_INFO_RECEIVED;
        if (s_.receivedUiCommand) check();
    }

    // Only from status 2: the stick's information is in, the user interface is asked for the new
    // software's parameters.
    void check() {
        // Callers may call this without testing the status themselves. Called too early it does
        // nothing, and receivedUiCommand, which they set first, makes saveCamInfo call it again.
        if (s_.status != SAS_UPGRADE_STATUS_INFO_RECEIVED) return;
        s_.status = SAS_UPGRADE_STATUS_CHECKING;
        sendEvent(EVENT_STICK_STORED, 1);
        EVENT_SendEvent(EVENT_NO_UPGRADE_SW, nullptr, 0);
        // The parameters come back as a queued command, which is handled after this method returns
        // and therefore finds this status set.
        s_.status = SAS_UPGRADE_STATUS_WAIT_NEW_SW_PARAM;
    }

    // Taken in from stick ready up to kStatusNewVersion, or while checking. The request is
    // remembered even if its data is malformed; the data decides only whether the loader state is
    // cleared.
    void requestNewVersion(const u8 *data, u32 length) {
        if (s_.status < SAS_UPGRADE_STATUS_STICK_READY ||
            (s_.status > kStatusNewVersion && s_.status != SAS_UPGRADE_STATUS_CHECKING))
            return;
        s_.receivedUiCommand = 1;
        zeb::ByteReader in(data, length);
        in.skip(2);
        const u32 announced = in.u32();
        // The head is 6 bytes, two skipped and four for the announced length, so 10 announced
        // bytes need 16 in total. The sum is made in 64 bits because 0xFFFFFFFF + 6 would wrap to
        // 5 in 32 bits and let a short message pass.
        if (in.ok() && u64{length} >= u64{announced} + 6) {
            s_.stickRunsLoader = 0;
            s_.loader = LoaderState{};
            sendEvent(EVENT_STICK_RUN_LOADER, s_.stickRunsLoader);
        }
        check();
    }

    // Relies on the command left in s_.loader by an earlier loaderRequest to decide whether the
    // stick is in its loader. After the user has accepted, check() has no effect, so the status
    // stays.
    void corrupted() {
        if (s_.status != SAS_UPGRADE_STATUS_STICK_READY && s_.status != SAS_UPGRADE_STATUS_INFO_RECEIVED &&
            s_.status != SAS_UPGRADE_STATUS_USER_ACCEPTED)
            return;
        s_.receivedUiCommand = 1;
        if (s_.loader.command == zeb::upgrade::kLoaderCmdEnter) enterLoader();
        check();
    }

    void loaderRequest(const u8 *data, u32 length) {
        // Parsed before the status is looked at, so s_.loader is handed to the parser in whatever
        // status the request arrives.
        const bool parsed = zeb::upgrade::ParseUpgradeReqData(data, length, s_.loader) == 0;
        if (s_.status == SAS_UPGRADE_STATUS_STICK_READY || s_.status == SAS_UPGRADE_STATUS_INFO_RECEIVED) {
            // Set before the parse result is tested: even after an unreadable request, saveCamInfo
            // will run the check once the information arrives.
            s_.receivedUiCommand = 1;
            if (parsed) {
                if (s_.loader.command == zeb::upgrade::kLoaderCmdEnter) enterLoader();
                check();
            }
        } else if (s_.status == SAS_UPGRADE_STATUS_WAIT_NEW_SW_PARAM && parsed &&
                   s_.loader.command == zeb::upgrade::kLoaderCmdError) {
            sendUpgradeFailure(s_.loader.errorCode);
        }
        diag_printf_info(kTraceModule, "ProcessSASUpgradeLoadingNewSWCmd()- return.\r\n");
    }

    // Starts a loader session with no progress and no error. The flag set here also keeps
    // notifyNewSoftware waiting when the offered version is not newer.
    void enterLoader() {
        s_.stickRunsLoader = 1;
        s_.loader.dataOffset = 0;
        s_.loader.dataLength = 0;
        s_.loader.errorCode = 0;
        // The stick's CA module is out of reach while its loader runs: no CI menus meanwhile.
        MMI_SetDisplay(0);
        sendEvent(EVENT_STICK_RUN_LOADER, s_.stickRunsLoader);
    }

    void notifyNewSoftware(const u8 *data, u32 length) {
        if (s_.status != SAS_UPGRADE_STATUS_WAIT_NEW_SW_PARAM) return;
        const std::array<int, 5> n = zeb::upgrade::parseNewSoftwareParam(data, length);
        SoftwareRecord &sw = s_.newSW;
        // Puts the five numbers into the order of stickSW: 1, 2, 3, 4, 5 become 1, 2, 3, 5, 3, 4.
        // The third number fills indexes 2 and 4, and the last one is the sequence at index 3. The
        // casts keep the low 16 bits, so 65537 becomes 1.
        sw = {static_cast<u16>(n[0]), static_cast<u16>(n[1]), static_cast<u16>(n[2]),
              static_cast<u16>(n[4]), static_cast<u16>(n[2]), static_cast<u16>(n[3])};
        u8 newer = 0;
        // With 0 or 0xFFFF at index 1 the records are not compared and the offer counts as not
        // newer. The event goes out in either case, so the user interface gets its answer.
        if (sw[1] != 0 && sw[1] != 0xFFFF) newer = zeb::upgrade::CompareStickSWVersion(sw, s_.stickSW);
        sendEvent(EVENT_STICK_UPDATE_AVAILABLE, newer);
        // With nothing newer the sequence falls back to stick ready, and another information reply
        // is needed before check() acts again. A stick in its loader stays in the waiting status,
        // where loader errors are still reported and the user can still choose.
        if (newer == 0 && !s_.stickRunsLoader) s_.status = SAS_UPGRADE_STATUS_STICK_READY;
    }

    // A nonzero first byte accepts, zero declines. Accepting changes the status alone; the
    // transfer begins with the separate update command that carries the file path.
    void userChoose(const u8 *data, u32 length) {
        if (s_.status != SAS_UPGRADE_STATUS_WAIT_NEW_SW_PARAM || length == 0) return;
        s_.status = data[0] ? SAS_UPGRADE_STATUS_USER_ACCEPTED : SAS_UPGRADE_STATUS_STICK_READY;
    }

    void updateDongle(const KS_QueueMsg_t &msg) {
        if (!takePath(msg, s_.firmwarePath)) {
            diag_printf_error(kTransferTraceModule, "[DVB] [UPGRADE] %s() - invalid file path of %u bytes.\n",
                              "ProcssUpdateDongleCmd", msg.length);
            sas_send_SDL_notify(SAS_UPGRADE_ERROR_FILE);
            return;
        }
        // The whole file is in memory before the first block goes out, so a file that cannot be
        // read is reported without the stick having received a part of it.
        const std::vector<u8> file = sas_send_SDL_get(s_.firmwarePath);
        if (file.empty()) {
            diag_printf_error(kTransferTraceModule, "[DVB] [UPGRADE] %s() - read file failed.\n", "ProcssUpdateDongleCmd");
            sas_send_SDL_notify(SAS_UPGRADE_ERROR_FILE);
            return;
        }
        diag_printf_info(kTransferTraceModule, "[DVB] [UPGRADE] %s() - read file sucess.\n", "ProcssUpdateDongleCmd");
        // Set before sending, because the answer arrives on another thread and may come before the
        // split returns. Set afterwards, it would let that answer be dropped as awaited by no
        // file.
        g_resultOwed = true;
        // A failed send has reported itself.
        if (sas_send_SDL_split(file.data(), static_cast<u32>(file.size())) != 0) g_resultOwed = false;
    }

    void updateReply(const u8 *data, u32 length) {
        if (!data || length == 0) {
            diag_printf_error(kTraceModule, "ProcssUpdateDongleCmd()- invalid parameters \r\n");
            return;
        }
        // A reply too short for its result word does not accept.
        zeb::ByteReader in(data, length);
        const u32 result = in.u32();
        sendEvent(EVENT_STICK_UPDATE_AVAILABLE, in.ok() && result == 0 ? 1 : 0);
    }

    void updateRequest(const u8 *data, u32 length) {
        if (!data || length < sizeof(sas_upgrade_request_t)) {
            diag_printf_error(kTraceModule, "ProcssDongleUpdateReqCmd()- invalid parameters \r\n");
            return;
        }
        sas_upgrade_request_t request;
        // Copied out because the payload is a plain byte buffer with no promise of the structure's
        // alignment. Bytes beyond the structure are ignored.
        std::memcpy(&request, data, sizeof request);
        sas_send_dongle_upgrade_request(&request);
    }

    UpgradeState s_;
};

}  // namespace

extern "C" {

int SAS_UPGRADE_Init(void) {
    std::lock_guard<std::mutex> guard(g_initLock);
    if (g_taskId.load() != 0) {
        diag_printf_error(kTraceModule, "SASUPGRADE_Init() have run\r\n");
        return 1;
    }
    g_taskId = KS_CreateTask("sas_upgrade", sas_upgrade_task, 0, 0, 0x8000, 82, KS_QUEUE_WAIT, sizeof(KS_QueueMsg_t),
                             50, 1, 16);
    return 0;
}

// Returns -1 when no task has been started, otherwise what KS_SendCmd returns.
int SAS_UPGRADE_SendMsg(u32 command, const void *payload, u32 length) {
    const u32 taskId = g_taskId.load();
    const int result = taskId ? KS_SendCmd(taskId, command, 0, payload, length, kTraceModule) : -1;
    if (result == -1) diag_printf_error(kTraceModule, "SAS_UPGRADE_SendMsg()- fail to KS_Malloc( memory. \r\n");
    return result;
}

// Returns -1 for an empty answer and 0 otherwise, also for tags it does not handle; a failed post
// is not passed on to the caller.
int SAS_UPGRADE_Process(u32 privateTag, const u8 *data, u32 length) {
    // Comes before the test for empty data, because an empty answer must end the download too. It
    // is not queued, since the task may still be busy in the sending loop.
    if (privateTag == SAS_PRIVATE_TAG_REPLY_FIRMWARE_BLOCK) downloadResult(data, length);
    if (!data || length == 0) return -1;
    switch (privateTag) {
    case SAS_PRIVATE_TAG_REPLY_STICK_INFO:
        SAS_UPGRADE_SendMsg(SAS_UPGRADE_CMD_SAVE_CAM_INFO, data, length);
        break;
    case SAS_PRIVATE_TAG_REPLY_STICK_TYPE:
        SAS_UPGRADE_SendMsg(SAS_UPGRADE_CMD_SAVE_CAM_TYPE, data, length);
        break;
    case SAS_PRIVATE_TAG_REPLY_UPGRADE_REQUEST:
        SAS_UPGRADE_SendMsg(SAS_UPGRADE_CMD_UPDATE_REPLY, data, length);
        break;
    case SAS_PRIVATE_TAG_REPLY_LOADER_REQUEST:
        SAS_UPGRADE_SendMsg(SAS_UPGRADE_CMD_GET_CAM_NEW_SW, data, length);
        break;
    default:
        break;
    }
    return 0;
}

// Called from both the task and the command reader's thread, so it must not touch UpgradeState.
void sas_send_SDL_notify(u32 result) {
    if (result == 0) sendEvent(EVENT_STICK_UPGRADE_STATUS, 1);
    else sendUpgradeFailure(result);
}

int sas_send_dongle_upgrade_request(const sas_upgrade_request_t *request) {
    if (!request) return -1;
    u8 message[4 + kUpgradeRequestBodySize];
    asnWriteInt16(message, SAS_PRIVATE_TAG_UPGRADE_REQUEST);
    // The body is three 16-bit fields, the 3-byte oui and the 16-bit sequence: 6 + 3 + 2 = 11
    // bytes, 15 with tag and length.
    asnWriteInt16(message + 2, kUpgradeRequestBodySize);
    u8 *body = message + 4;
    asnWriteInt16(body, request->hardwareVersion);
    asnWriteInt16(body + 2, request->hardwareModel);
    asnWriteInt16(body + 4, request->softwareModel);
    asnWriteInt24(body + 6, request->oui & 0xFFFFFF);
    asnWriteInt16(body + 9, request->loadSequence);
    const int result = send_message_byte(message, sizeof message);
    if (result != 0) diag_printf_error(kTraceModule, "sas_send_dongle_upgrade_request() - failed to send, ret = %d\r\n", result);
    return result;
}

int sas_send_SDL_block(u32 fileSize, u16 blockId, u16 blockCount, const u8 *data, u32 n) {
    if (!data || n > SAS_SDL_BLOCK_SIZE) {
        diag_printf_error(kTransferTraceModule, "[DVB] [UPGRADE] %s() - invalid param: data[%p] len[%d].\r\n",
                          "sas_send_SDL_block", static_cast<const void *>(data), static_cast<int>(n));
        return -1;
    }
    // The head takes at most 3 tag, 4 length, 3 async and 14 block bytes, 24 in total, so n + 32
    // leaves room. A change to the head has to keep within these 32 bytes.
    KsBlock block(static_cast<u8 *>(KS_Malloc(static_cast<int>(n + 32))), KS_Free);
    if (!block) {
        diag_printf_error(kTransferTraceModule, "[DVB] [UPGRADE] %s() - failed to malloc %d bytes.\n", "sas_send_SDL_block",
                          static_cast<int>(n + 32));
        return -1;
    }
    u8 *out = block.get();
    asnWriteInt24(out, APDU_TAG_SAS_ASYNC_MSG);
    // The length field varies in size, so later positions are counted from pos. For n = 100 it
    // takes one byte: the async head starts at 4, the private tag at 7, the data at 21, and 121
    // bytes are sent.
    u32 pos = 3 + writeBlockLengthField(out + 3, n);
    std::memcpy(out + pos, kBlockAsyncHead, sizeof kBlockAsyncHead);
    pos += sizeof kBlockAsyncHead;
    asnWriteInt16(out + pos, SAS_PRIVATE_TAG_FIRMWARE_BLOCK);
    // Counts what follows this field: file size 4, block count 2, block id 2 and n 2 make 10, plus
    // the data.
    asnWriteInt16(out + pos + 2, static_cast<u16>(n + 10));
    asnWriteInt32(out + pos + 4, fileSize);
    asnWriteInt16(out + pos + 8, blockCount);
    asnWriteInt16(out + pos + 10, blockId);
    asnWriteInt16(out + pos + 12, static_cast<u16>(n));
    pos += kBlockHeadSize;
    if (n) std::memcpy(out + pos, data, n);
    diag_printf_info(kTransferTraceModule, "[DVB] [UPGRADE] %s() - send data[%p] len[0x%X] id[%d]/[%d] size[%d]/[%d].\r\n",
                     "sas_send_SDL_block", static_cast<const void *>(data), n, blockId, blockCount, static_cast<int>(n),
                     static_cast<int>(fileSize));
    const int result = MsgSend(out, pos + n);
    if (result != 0) {
        diag_printf_error(kTransferTraceModule, "[DVB] [UPGRADE] %s() - failed to send SDL file, ret = %d\r\n",
                          "sas_send_SDL_block", result);
        return -1;
    }
    diag_printf_info(kTransferTraceModule, "[DVB] [UPGRADE] %s() - SDL file send success!!!\r\n", "sas_send_SDL_block");
    return 0;
}

int sas_send_SDL_split(const u8 *file, u32 size) {
    if (!file || size == 0 || size > SAS_SDL_MAX_FILE_SIZE) return -1;
    // Rounds up: a file one byte longer than two blocks gives 3, the last carrying a single byte.
    // The size limit tested above keeps the count within 16 bits.
    const auto count = static_cast<u16>((size + SAS_SDL_BLOCK_SIZE - 1) / SAS_SDL_BLOCK_SIZE);
    diag_printf_info(kTransferTraceModule, "[DVB] [UPGRADE] %s() - SDL file[%p] size[0x%X] split to block cnt[%d].\r\n",
                     "sas_send_SDL_split", static_cast<const void *>(file), size, count);
    // Ids start at 1 and run up to count itself. The counter is 32 bits wide because a 16-bit one
    // would wrap at a count of 65535 and the loop would not end.
    for (u32 id = 1, offset = 0; id <= count; ++id, offset += SAS_SDL_BLOCK_SIZE) {
        const u32 n = std::min(SAS_SDL_BLOCK_SIZE, size - offset);
        if (sas_send_SDL_block(size, static_cast<u16>(id), count, file + offset, n) == 0) continue;
        diag_printf_error(kTransferTraceModule, "[DVB] [UPGRADE] %s() - block[%d]/[%d] send again.\r\n", "sas_send_SDL_split",
                          static_cast<int>(id), count);
        // A failed block is sent once more with the same id and data. A second failure ends the
        // transfer and is reported here, so the caller must not report it again.
        if (sas_send_SDL_block(size, static_cast<u16>(id), count, file + offset, n) == 0) continue;
        diag_printf_error(kTransferTraceModule, "[DVB] [UPGRADE] %s() - SDL file send error id[%d]/[%d].\r\n",
                          "sas_send_SDL_split", static_cast<int>(id), count);
        sas_send_SDL_notify(SAS_UPGRADE_ERROR_SEND);
        return -1;
    }
    diag_printf_info(kTransferTraceModule, "[DVB] [UPGRADE] %s() - SDL file send ok.\r\n", "sas_send_SDL_split");
    return 0;
}

void sas_upgrade_task(void *raw) {
    const auto *entry = static_cast<const KS_TaskEntry_t *>(raw);
    // One object serves the whole queue, so the status and the stick's record last from one
    // command to the next.
    auto task = std::make_unique<UpgradeTask>();
    zeb::serveQueue(entry->taskId, kTraceModule, "sas_upgrade_task()- recv msg error\r\n",
                    [&](const KS_QueueMsg_t &msg) { task->handle(msg); });
}

}  // extern "C"
