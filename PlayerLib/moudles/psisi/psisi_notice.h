#pragma once
// The PSI/SI module's notices (PSISI_TableNotice in psisi.h), each written and read here over
// ByteWriter and ByteReader: the parsers and the time-out write them; the scan, the zapper, the
// version monitor and the PMT walk read them.

#include <algorithm>
#include <optional>
#include <vector>

#include "byte_reader.h"
#include "ks_types.h"
#include "psisi.h"

namespace zeb::psisi {

// The head of every notice to the scan and the version monitor, and of every time-out.
struct NoticeHead {
    u16 pid = 0;
    u16 tableId = 0;
};

inline std::optional<NoticeHead> readNoticeHead(const u8 *notice, u32 length) {
    if (!notice) return std::nullopt;
    ByteReader r(notice, length);
    NoticeHead head;
    head.pid = r.u16();
    head.tableId = r.u16();
    if (!r.ok()) return std::nullopt;
    return head;
}

// A time-out, and the scan's NIT and PMT notices: the head alone.
inline std::vector<u8> writeHeadNotice(u16 pid, u16 tableId) { return ByteWriter().u16(pid).u16(tableId).take(); }

// The scan's SDT notice: the head and the transport_stream_id.
inline std::vector<u8> writeScanSdtNotice(u16 tsid) {
    return ByteWriter().u16(PSISI_SDT_PID).u16(PSISI_SDT_ACTUAL_TABLE).u16(tsid).take();
}
inline std::optional<u16> readScanSdtTsid(const u8 *notice, u32 length) {
    if (!notice) return std::nullopt;
    ByteReader r(notice, length);
    r.skip(4);
    const u16 tsid = r.u16();
    if (!r.ok()) return std::nullopt;
    return tsid;
}

// The version monitor's notices: the head and the table's version; a PMT's section follows.
struct VersionNotice {
    NoticeHead head;
    u8 version = 0;
    const u8 *section = nullptr;  // the rest (a PMT's section), or nullptr
    u32 sectionLength = 0;
};
inline std::vector<u8> writeVersionNotice(u16 pid, u16 tableId, u8 version, const u8 *section = nullptr,
                                          u32 sectionLength = 0) {
    ByteWriter w;
    w.u16(pid).u16(tableId).u8(version);
    if (section) w.bytes(section, sectionLength);
    return w.take();
}
inline std::optional<VersionNotice> readVersionNotice(const u8 *notice, u32 length) {
    if (!notice) return std::nullopt;
    ByteReader r(notice, length);
    VersionNotice out;
    out.head.pid = r.u16();
    out.head.tableId = r.u16();
    out.version = r.u8();
    if (!r.ok()) return std::nullopt;
    out.sectionLength = static_cast<u32>(r.remaining());
    out.section = out.sectionLength ? r.bytes(out.sectionLength) : nullptr;
    return out;
}

// The PAT notice of the scan and the monitor: the head (PID 0, table 0), the version, the program
// count and that many program_number and PMT PID pairs, in a list of PSISI_PAT_NOTICE_SIZE bytes;
// without programs the head and the version alone.
struct PatNoticeProgram {
    u16 programNumber = 0;
    u16 pmtPid = 0;
};
inline std::vector<u8> writePatNotice(u8 version, const std::vector<PatNoticeProgram> &programs) {
    ByteWriter w;
    w.u16(PSISI_PAT_PID).u16(PSISI_PAT_TABLE).u8(version);
    if (programs.empty()) return w.take();
    w.u16(static_cast<u16>(programs.size()));
    for (const PatNoticeProgram &p : programs) w.u16(p.programNumber).u16(p.pmtPid);
    std::vector<u8> out = w.take();
    if (out.size() < PSISI_PAT_NOTICE_SIZE) out.resize(PSISI_PAT_NOTICE_SIZE, 0);
    return out;
}
// The programs of a PAT notice; nothing without a program count or when the list runs past the
// notice.
inline std::optional<std::vector<PatNoticeProgram>> readPatNoticePrograms(const u8 *notice, u32 length) {
    if (!notice) return std::nullopt;
    ByteReader r(notice, length);
    r.skip(PSISI_PAT_NOTICE_HEAD - 2);
    const u16 count = r.u16();
    if (!r.ok() || r.remaining() < 4u * count) return std::nullopt;
    std::vector<PatNoticeProgram> out(count);
    for (PatNoticeProgram &p : out) {
        p.programNumber = r.u16();
        p.pmtPid = r.u16();
    }
    return out;
}
// The program list is kept in the notice's own layout (pstPmtPidInfoData): entries are put in as
// the sections come, the head once the table is complete.
inline void putPatNoticeEntry(u8 *list, u16 index, PatNoticeProgram program) {
    const std::vector<u8> entry = ByteWriter().u16(program.programNumber).u16(program.pmtPid).take();
    std::copy(entry.begin(), entry.end(), list + PSISI_PAT_NOTICE_HEAD + 4u * index);
}
inline void putPatNoticeHead(u8 *list, u8 version, u16 count) {
    const std::vector<u8> head = ByteWriter().u16(PSISI_PAT_PID).u16(PSISI_PAT_TABLE).u8(version).u16(count).take();
    std::copy(head.begin(), head.end(), list);
}
// Whether a PAT notice names programs (else it is the head and the version alone).
inline bool patNoticeHasPrograms(u32 length) { return length >= PSISI_PAT_NOTICE_HEAD; }

// The zapper's PAT notice: the current service's PMT PID alone, exactly two bytes, which tells it
// from a PMT section of an earlier switch still queued.
constexpr u32 kZapperPatNoticeSize = 2;
inline std::vector<u8> writeZapperPatNotice(u16 pmtPid) { return ByteWriter().u16(pmtPid).take(); }
inline std::optional<u16> readZapperPatNotice(const u8 *notice, u32 length) {
    if (!notice || length != kZapperPatNoticeSize) return std::nullopt;
    return ByteReader(notice, length).u16();
}

}  // namespace zeb::psisi
