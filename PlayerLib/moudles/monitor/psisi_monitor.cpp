#include "psisi_monitor.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "byte_reader.h"
#include "ks_task.h"
#include "ks_trace.h"
#include "mw_event.h"
#include "play.h"
#include "psisi.h"
#include "psisi_notice.h"
#include "search.h"

namespace {

constexpr u32 kTraceModule = MONITOR_PSISI_TRACE_MODULE;
constexpr u32 kDirectoryBufferSize = 4096;
// A filter for any other version looks at section bytes 0 to 5: table_id and the version field.
constexpr u8 kVersionFilterPairs = 6;
constexpr u8 kVersionBits = 5;

// A version not seen yet is kept apart from every version a table can carry (0 to 31).
using Version = std::optional<u8>;

// Where the monitoring stands. The acquisition takes the NIT, SDT and PAT one after the other and
// then the PMTs of the PAT; a notice counts only in the step it belongs to, so notices still in
// flight from before a restart (or a second section of a table already taken) change nothing.
enum class Phase {
    Nit,
    Sdt,
    Pat,
    PmtWalk,
    Watching,  // the other-version filters are set
    Asking,    // event 23 sent, waiting for the answer
};

struct MonitorState {
    Version nit, sdt, pat, pmt;  // g_stMonitorPsisiInfo
    MonitorService_t service{};  // g_stMonitorService
    Phase phase = Phase::Nit;
};
MonitorState g_monitor;  // the task's alone

// Read by the command entry and the flag accessors on other threads.
std::atomic<u8> g_bMonitorPsisiStatus{MONITOR_PSISI_DISABLED};
std::atomic<u8> g_bUpdateFlag{0};
std::atomic<u32> s_taskId{0};
std::mutex g_initMutex;
bool g_taskRuns = false;

const char *commandName(u32 cmd) {
    static const char *const kNames[] = {"enable",
                                         "disable",
                                         "MONITORPsisiStart",
                                         "MONITORPsisiStop",
                                         "MONITORPsisiReceive",
                                         "MONITORPsisiReceiveTimeout",
                                         "MONITORPsisiUpdateConfirm",
                                         "MONITORPsisiSaveListName"};
    return cmd < sizeof kNames / sizeof kNames[0] ? kNames[cmd] : "unknown";
}

// MONITORPsisiSetTableFilterOtherVer: lets through sections whose version is not `version`; any
// version when none was seen. The NIT of no known version is a plain table start (with its
// time-out); the other filters are added to the table's slot.
void setOtherVersionFilter(u16 pid, u16 tableId, Version version) {
    const u8 table = static_cast<u8>(tableId);
    if (!version) {
        const u8 pairs[2] = {table, 0xFF};
        const u8 counts[1] = {1};
        const u8 single = pid == PSISI_NIT_PID && tableId == PSISI_NIT_ACTUAL_TABLE ? 1 : 0;
        PSISI_StartTableFilterEx(pid, tableId, pairs, counts, 1, single);
        return;
    }
    // One filter per bit of the version field (bits 1 to 5 of byte 5): a section passes when that
    // bit differs from the seen version's.
    std::vector<u8> pairs;
    const u8 counts[kVersionBits] = {kVersionFilterPairs, kVersionFilterPairs, kVersionFilterPairs,
                                     kVersionFilterPairs, kVersionFilterPairs};
    const u8 inverted = static_cast<u8>(~(*version << 1));
    for (u8 bit = 1; bit <= kVersionBits; ++bit) {
        const u8 mask = static_cast<u8>(1u << bit);
        pairs.insert(pairs.end(), {table, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<u8>(inverted & mask), mask});
    }
    PSISI_StartTableFilterEx(pid, tableId, pairs.data(), counts, kVersionBits, 0);
}

// The next step of the acquisition: the table for any version, with its time-out, so a table that
// never comes does not stop the monitoring.
void acquire(u16 pid, u16 tableId) {
    const u8 pairs[2] = {static_cast<u8>(tableId), 0xFF};
    PSISI_StartTableFilter(pid, tableId, pairs, 1);
}

void setVersion(u16 pid, u16 tableId, u8 version) {
    if (pid == PSISI_NIT_PID && tableId == PSISI_NIT_ACTUAL_TABLE) {
        g_monitor.nit = version;
    } else if (pid == PSISI_SDT_PID && tableId == PSISI_SDT_ACTUAL_TABLE) {
        g_monitor.sdt = version;
    } else if (pid == PSISI_PAT_PID && tableId == PSISI_PAT_TABLE) {
        g_monitor.pat = version;
    } else if (pid == g_monitor.service.pmtPid && tableId == PSISI_PMT_TABLE) {
        g_monitor.pmt = version;
    } else {
        diag_printf_info(kTraceModule, "MONITORPsisiSetVer() - pid 0x%x, table 0x%x not monitored\r\n", pid, tableId);
    }
}

// MONITORPsisiStartMonitorAll. Each table's slot starts afresh: filters added to a slot that is
// still open from the last round would pile up until the slot has no room.
void monitorAll() {
    const struct {
        u16 pid;
        u16 tableId;
        const Version &version;
    } tables[] = {{PSISI_NIT_PID, PSISI_NIT_ACTUAL_TABLE, g_monitor.nit},
                  {PSISI_SDT_PID, PSISI_SDT_ACTUAL_TABLE, g_monitor.sdt},
                  {PSISI_PAT_PID, PSISI_PAT_TABLE, g_monitor.pat},
                  {g_monitor.service.pmtPid, PSISI_PMT_TABLE, g_monitor.pmt}};
    for (const auto &table : tables) {
        PSISI_CloseTableFilter(table.pid, table.tableId);
        setOtherVersionFilter(table.pid, table.tableId, table.version);
    }
    g_monitor.phase = Phase::Watching;
    diag_printf_notify(kTraceModule, "MONITORPsisiStartMonitorAll() - watching the versions\r\n");
}

// MONITORPsisiRestartFilterNit: the acquisition starts again from the NIT.
void restart() {
    diag_printf_info(kTraceModule, "MONITORPsisiRestartFilterNit() - restart\r\n");
    CHANNEL_FreeServiceInfoList(SERVICE_LIST_MONITOR);
    PSISI_CloseTableFilter(PSISI_NIT_PID, PSISI_NIT_ACTUAL_TABLE);
    PSISI_CloseTableFilter(PSISI_SDT_PID, PSISI_SDT_ACTUAL_TABLE);
    PSISI_CloseTableFilter(PSISI_PAT_PID, PSISI_PAT_TABLE);
    PSISI_CloseTableFilter(g_monitor.service.pmtPid, PSISI_PMT_TABLE);
    ResetPmtInfo();
    // The PMT version stays the one play was given: a PMT that changed along with the multiplex
    // must still reach play when the walk reads it.
    g_monitor.nit = g_monitor.sdt = g_monitor.pat = std::nullopt;
    g_monitor.phase = Phase::Nit;
    setOtherVersionFilter(PSISI_NIT_PID, PSISI_NIT_ACTUAL_TABLE, std::nullopt);
}

// After the PAT: the walk over the PMTs has ended, or the next one opens.
void continuePmtWalk() {
    if (!IsFinishedPmtFilter()) {
        StartNextPmtFilter();
        return;
    }
    if (CHANNEL_IsMonitorListNeedUpdateToOriginalList()) {
        diag_printf_notify(kTraceModule, "MONITORPsisiReceive() - service list changed\r\n");
        g_monitor.phase = Phase::Asking;
        EVENT_SendEvent(EVENT_CHANNEL_NEED_UPDATE, nullptr, 0);
    } else {
        monitorAll();
    }
}

bool sameMultiplex(const MonitorService_t &next) {
    const dvb_service_t &a = g_monitor.service.service;
    const dvb_service_t &b = next.service;
    if (a.m_dwFrqn != b.m_dwFrqn || a.m_bTunerType != b.m_bTunerType) return false;
    if (b.m_bTunerType == TUNER_TYPE_TERRESTRIAL) return true;
    return b.m_bTunerType == TUNER_TYPE_DVBT2 && g_monitor.service.plpId == next.plpId &&
           g_monitor.service.profile == next.profile;
}

void start(const u8 *data, u32 length) {
    if (!data || length < sizeof(MonitorService_t)) {
        diag_printf_error(kTraceModule, "MONITORPsisiStart() - invalid parameters\r\n");
        return;
    }
    const u8 status = g_bMonitorPsisiStatus.load();
    if (status != MONITOR_PSISI_ENABLED && status != MONITOR_PSISI_STOPPED) return;
    // A start that reaches the task after the zapper or the scan took the PSI/SI module again (a
    // switch or a scan right behind it) is out of date: taking the module and its tables from them
    // would leave their tables unanswered.
    const u8 driver = PSISI_GetPsisiTaskStatusAndLock();
    const bool free = driver == PSISI_STATUS_IDLE || driver == PSISI_STATUS_MONITORING;
    if (free) PSISI_SetPsisiTaskStatusWithoutLock(PSISI_STATUS_MONITORING);
    PSISI_PsisiTaskStatusUnlock();
    if (!free) {
        diag_printf_error(kTraceModule, "MONITORPsisiStart() - the PSI/SI module is driven by %d, start dropped\r\n", driver);
        return;
    }
    MonitorService_t next;
    std::memcpy(&next, data, sizeof next);
    g_bMonitorPsisiStatus = MONITOR_PSISI_RUNNING;
    g_bUpdateFlag = 0;
    const bool same = sameMultiplex(next);
    if (same && next.pmtPid != g_monitor.service.pmtPid) PSISI_CloseTableFilter(g_monitor.service.pmtPid, PSISI_PMT_TABLE);
    g_monitor.service = next;
    g_monitor.pmt = next.pmtVersion == MONITOR_PSISI_NO_VERSION ? Version{} : Version{next.pmtVersion};
    if (!same || !g_monitor.nit || !g_monitor.sdt || !g_monitor.pat) {
        restart();
        return;
    }
    monitorAll();
}

void stop() {
    g_bMonitorPsisiStatus = MONITOR_PSISI_STOPPED;
    if (PSISI_GetPsisiTaskStatusAndLock() == PSISI_STATUS_MONITORING) PSISI_SetPsisiTaskStatusWithoutLock(PSISI_STATUS_IDLE);
    PSISI_PsisiTaskStatusUnlock();
}

bool pmtsCount() { return g_monitor.phase == Phase::PmtWalk || g_monitor.phase == Phase::Watching; }

void receivePmt(const zeb::psisi::VersionNotice &notice) {
    if (!pmtsCount()) return;
    const u16 pid = notice.head.pid;
    const u8 version = notice.version;
    const u8 *section = notice.section;
    const u32 sectionLength = notice.sectionLength;
    zeb::ByteReader head(section, sectionLength);
    head.skip(3);
    const u16 programNumber = head.u16();
    if (head.ok() && pid == g_monitor.service.pmtPid && programNumber == g_monitor.service.service.m_dwServiceId) {
        if (g_monitor.pmt && *g_monitor.pmt != version) {
            diag_printf_notify(kTraceModule, "MONITORPsisiReceive() - send changed PMT\r\n");
            PLAY_SendMsg(PLAY_CMD_PMT, section, sectionLength);
        }
        g_monitor.pmt = version;
    }
    PSISI_CloseTableFilter(pid, PSISI_PMT_TABLE);
    continuePmtWalk();
}

// Takes the table of an acquisition step and moves on to the next step.
void nextStep(u16 pid, u16 tableId, Phase next, u16 nextPid, u16 nextTableId) {
    PSISI_CloseTableFilter(pid, tableId);
    g_monitor.phase = next;
    acquire(nextPid, nextTableId);
}

// A table is taken in its own step of the acquisition, and while the versions are watched when
// none of it was seen (it had timed out): the acquisition then goes on from there.
bool takes(Phase step, const Version &taken) {
    return g_monitor.phase == step || (!taken && g_monitor.phase == Phase::Watching);
}

// A NIT, SDT or PAT of another version than the one taken: the multiplex changed.
bool changed(const Version &taken, u8 version) { return taken && *taken != version; }

// A PAT that moved the service's program to another PMT PID: the service's PMT is read there from
// now on, or its changes would never reach play.
void followPmtPid(const u8 *notice, u32 length) {
    const std::optional<std::vector<zeb::psisi::PatNoticeProgram>> programs =
        zeb::psisi::readPatNoticePrograms(notice, length);
    if (!programs) return;
    for (const zeb::psisi::PatNoticeProgram &program : *programs) {
        if (program.programNumber != g_monitor.service.service.m_dwServiceId) continue;
        const u16 pid = program.pmtPid & 0x1FFF;
        if (pid == g_monitor.service.pmtPid) return;
        diag_printf_notify(kTraceModule, "MONITORPsisiReceive() - PMT PID 0x%x moved to 0x%x\r\n",
                           g_monitor.service.pmtPid, pid);
        PSISI_CloseTableFilter(g_monitor.service.pmtPid, PSISI_PMT_TABLE);
        g_monitor.service.pmtPid = pid;
        return;
    }
}

void takePat(const u8 *notice, u32 length, u8 version) {
    g_monitor.pat = version;
    PSISI_CloseTableFilter(PSISI_PAT_PID, PSISI_PAT_TABLE);
    followPmtPid(notice, length);
    g_monitor.phase = Phase::PmtWalk;
    if (zeb::psisi::patNoticeHasPrograms(length)) {
        SavePmtPidInfoAndStartPmtFilter(notice, length);
    } else {
        ResetPmtInfo();
    }
    // A PAT without programs opens no PMT: the walk is over at once.
    if (IsFinishedPmtFilter()) continuePmtWalk();
}

// Notices and time-outs queued before a stop may come after the zapper or the scan took the PSI/SI
// module: their filters of the same tables are no longer the monitor's to close or open.
bool drivesPsisi() { return PSISI_GetPsisiTaskStatus() == PSISI_STATUS_MONITORING; }

void receive(const u8 *notice, u32 length) {
    const std::optional<zeb::psisi::VersionNotice> decoded = zeb::psisi::readVersionNotice(notice, length);
    if (!decoded) {
        diag_printf_error(kTraceModule, "MONITORPsisiReceive() - invalid parameters\r\n");
        return;
    }
    if (g_bMonitorPsisiStatus.load() != MONITOR_PSISI_RUNNING || !drivesPsisi()) return;
    const u16 pid = decoded->head.pid;
    const u16 tableId = decoded->head.tableId;
    const u8 version = decoded->version;
    diag_printf_info(kTraceModule, "MONITORPsisiReceive() - pid 0x%x, table 0x%x, version %d\r\n", pid, tableId,
                     version);
    switch (tableId) {
        case PSISI_NIT_ACTUAL_TABLE:
            if (takes(Phase::Nit, g_monitor.nit)) {
                setVersion(pid, tableId, version);
                g_monitor.sdt = std::nullopt;
                nextStep(PSISI_NIT_PID, PSISI_NIT_ACTUAL_TABLE, Phase::Sdt, PSISI_SDT_PID, PSISI_SDT_ACTUAL_TABLE);
            } else if (changed(g_monitor.nit, version)) {
                restart();
            }
            return;
        case PSISI_SDT_ACTUAL_TABLE:
            if (takes(Phase::Sdt, g_monitor.sdt)) {
                setVersion(pid, tableId, version);
                g_monitor.pat = std::nullopt;
                nextStep(PSISI_SDT_PID, PSISI_SDT_ACTUAL_TABLE, Phase::Pat, PSISI_PAT_PID, PSISI_PAT_TABLE);
            } else if (changed(g_monitor.sdt, version)) {
                restart();
            }
            return;
        case PSISI_PAT_TABLE:
            if (takes(Phase::Pat, g_monitor.pat)) {
                takePat(notice, length, version);
            } else if (changed(g_monitor.pat, version)) {
                restart();
            }
            return;
        case PSISI_PMT_TABLE:
            receivePmt(*decoded);
            return;
        default:
            return;
    }
}

void receiveTimeout(const u8 *notice, u32 length) {
    const std::optional<zeb::psisi::NoticeHead> head = zeb::psisi::readNoticeHead(notice, length);
    if (!head) {
        diag_printf_error(kTraceModule, "MONITORPsisiReceiveTimeout() - invalid parameters\r\n");
        return;
    }
    if (g_bMonitorPsisiStatus.load() != MONITOR_PSISI_RUNNING || !drivesPsisi()) return;
    const u16 pid = head->pid;
    const u16 tableId = head->tableId;
    diag_printf_notify(kTraceModule, "MONITORPsisiReceiveTimeout() - pid 0x%x, table 0x%x\r\n", pid, tableId);
    // Each step of the acquisition goes on without a table that did not come.
    switch (tableId) {
        case PSISI_NIT_ACTUAL_TABLE:
            if (g_monitor.phase == Phase::Nit)
                nextStep(PSISI_NIT_PID, PSISI_NIT_ACTUAL_TABLE, Phase::Sdt, PSISI_SDT_PID, PSISI_SDT_ACTUAL_TABLE);
            return;
        case PSISI_SDT_ACTUAL_TABLE:
            if (g_monitor.phase == Phase::Sdt)
                nextStep(PSISI_SDT_PID, PSISI_SDT_ACTUAL_TABLE, Phase::Pat, PSISI_PAT_PID, PSISI_PAT_TABLE);
            return;
        case PSISI_PAT_TABLE:
            // Without the programs there is nothing to compare: watch the versions again.
            if (g_monitor.phase != Phase::Pat) return;
            PSISI_CloseTableFilter(PSISI_PAT_PID, PSISI_PAT_TABLE);
            monitorAll();
            return;
        case PSISI_PMT_TABLE:
            if (!pmtsCount()) return;
            PSISI_CloseTableFilter(pid, PSISI_PMT_TABLE);
            continuePmtWalk();
            return;
        default:
            return;
    }
}

void confirm(const u8 *data, u32 length) {
    if (!data || length < 1) {
        diag_printf_error(kTraceModule, "MONITORPsisiUpdateConfirm() - invalid parameters\r\n");
        return;
    }
    u8 result = 0;
    if (g_bMonitorPsisiStatus.load() == MONITOR_PSISI_RUNNING) {
        if (data[0] != 0) {
            CHANNEL_UpdateMonitorListServiceInfoToOriginalList();
            // The list is saved where the scan keeps it; without a directory it is only merged.
            char directory[kDirectoryBufferSize];
            u32 length = sizeof directory;
            if (SEARCH_GetChannelListDirectory(directory, &length) == 0 && length > 0) {
                CHANNEL_SaveAllServiceInfoToFile(directory, static_cast<u16>(length));
            }
            result = 1;
        } else {
            CHANNEL_FreeServiceInfoList(SERVICE_LIST_MONITOR);
        }
        EVENT_SendEvent(EVENT_CHANNEL_UPDATE_RESULT, &result, sizeof result);
        // An answer queued before a stop may come after a switch or a scan took the module.
        if (drivesPsisi()) monitorAll();
        return;
    }
    EVENT_SendEvent(EVENT_CHANNEL_UPDATE_RESULT, &result, sizeof result);
}

void handle(const KS_QueueMsg_t &msg) {
    const auto *data = static_cast<const u8 *>(msg.payload);
    diag_printf_info(kTraceModule, "MONITOR_PsisiTask() - %s\r\n", commandName(msg.cmd));
    switch (msg.cmd) {
        case MONITORPsisiEnable:
            if (g_bMonitorPsisiStatus.load() == MONITOR_PSISI_DISABLED) g_bMonitorPsisiStatus = MONITOR_PSISI_ENABLED;
            break;
        case MONITORPsisiDisable:
            g_bMonitorPsisiStatus = MONITOR_PSISI_DISABLED;
            break;
        case MONITORPsisiStart:
            start(data, msg.length);
            break;
        case MONITORPsisiStop:
            stop();
            break;
        case MONITORPsisiReceive:
            receive(data, msg.length);
            break;
        case MONITORPsisiReceiveTimeout:
            receiveTimeout(data, msg.length);
            break;
        case MONITORPsisiUpdateConfirm:
            confirm(data, msg.length);
            break;
        default:
            diag_printf_info(kTraceModule, "MONITOR_PsisiTask() - command %u\r\n", msg.cmd);
            break;
    }
}

bool taskRuns() {
    std::lock_guard<std::mutex> guard(g_initMutex);
    return g_taskRuns;
}

}  // namespace

extern "C" {

int MONITOR_Psisi_Init(void) {
    std::lock_guard<std::mutex> guard(g_initMutex);
    if (g_taskRuns) {
        diag_printf_error(kTraceModule, "MONITOR_Psisi_Init() have run\r\n");
        return 1;
    }
    if (g_bMonitorPsisiStatus.load() == MONITOR_PSISI_DISABLED) {
        g_bMonitorPsisiStatus = MONITOR_PSISI_ENABLED;
        g_monitor.nit = g_monitor.sdt = g_monitor.pat = g_monitor.pmt = std::nullopt;
    }
    g_taskRuns = true;
    s_taskId = KS_CreateModuleTask("Monitorpsisi", MONITOR_PsisiTask, 65536, sizeof(KS_QueueMsg_t));
    return 0;
}

int MONITOR_PsisiSendCmd(u32 cmd, const void *data, u32 length) {
    if (!taskRuns()) return -1;
    return KS_SendCmd(s_taskId.load(), cmd, 0, data, length, kTraceModule);
}

u8 MONITOR_PsisiGetUpdateFlag(void) { return taskRuns() ? g_bUpdateFlag.load() : 0; }

void MONITOR_PsisiSetUpdateFlag(u8 flag) {
    if (taskRuns()) g_bUpdateFlag = flag;
}

void MONITOR_PsisiTask(void *raw) {
    const u32 taskId = static_cast<KS_TaskEntry_t *>(raw)->taskId;
    zeb::serveQueue(taskId, kTraceModule, "MONITOR_PsisiTask() - recv msg error\r\n", handle);
}

}  // extern "C"
