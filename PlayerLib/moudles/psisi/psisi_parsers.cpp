// The table parsers of the psisi task: they keep the service lists up to date while the scan or
// the version monitor drives the module, find the current service's PMT PID while the zapper does,
// report each finished table and set the host clock from the time tables.
//
// A section is decoded whole (every length checked) before anything of it is applied; one that does
// not fit is dropped with one trace line and does not count as received.

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "channel.h"
#include "dt_clock.h"
#include "epg.h"
#include "ks_trace.h"
#include "psi_sections.h"
#include "psisi_internal.h"
#include "psisi_notice.h"
#include "psisi_outbox.h"

namespace zeb::psisi {

namespace {

using DescriptorList = std::vector<psi::Descriptor>;

constexpr char kUnknownName[] = "Unknow service name";

// The PAT program list of the scan and the monitor, in the layout of the PAT notice. Guarded by
// g_programListLock, taken alone (it may be taken while the PAT slot is locked).
std::mutex g_programListLock;
u8 pstPmtPidInfoData[PSISI_PAT_NOTICE_SIZE];
u16 dwCurrPmtPidCnt = 0;

// The current service's PMT PID as last found in a PAT while zapping, and whether a section of the
// PAT being collected listed the service. Used by the psisi task only.
u16 g_rememberedPmtPid = PSISI_NO_PMT_PID;
bool g_serviceListedInCycle = false;

u32 listOf(u8 status) {
    if (status == PSISI_STATUS_SCANNING) return SERVICE_LIST_ORIGINAL;
    if (status == PSISI_STATUS_MONITORING) return SERVICE_LIST_MONITOR;
    return 0;
}

u16 sectionLengthOf(const u8 *section, u32 length) {
    return length >= 3 ? static_cast<u16>((section[1] & 0x0F) << 8 | section[2]) : 0;
}

void traceInvalidData(const char *parser, const u8 *section, u32 length) {
    diag_printf_error(kTrace, "%s()- invalid data, section lenth is %d, dataLen is %d. \r\n", parser,
                      sectionLengthOf(section, length), static_cast<int>(length));
}

bool checkArguments(const char *parser, const u8 *section, u32 length) {
    if (section && length) return true;
    diag_printf_error(kTrace, "%s()- invalid parameters. \r\n", parser);
    return false;
}

struct Tuning {
    TunerBaseParam_t base{};
    TunerT2Param_t t2{};
    bool isT2() const { return base.m_bTunerType == TUNER_TYPE_DVBT2; }
};

Tuning currentTuning() {
    Tuning tuning;
    tuning.base.m_bTunerType = 0xFF;
    tuning.base.m_dwFrqn = 0xFFFFFFFF;
    PSISI_GetCurTunerPara(&tuning.base);
    if (tuning.isT2()) PSISI_GetCurT2Para(&tuning.t2);
    return tuning;
}

dvb_service_t serviceKey(u16 originalNetworkId, u16 transportStreamId, u16 serviceId, const Tuning &tuning) {
    dvb_service_t key{};
    key.m_dwNetId = originalNetworkId;
    key.m_dwTsId = transportStreamId;
    key.m_dwServiceId = serviceId;
    key.m_bTunerType = tuning.base.m_bTunerType;
    key.m_bBandwidth = tuning.base.m_bBandwidth;
    key.m_dwFrqn = tuning.base.m_dwFrqn;
    return key;
}

void postNotice(Receiver receiver, u32 command, const std::vector<u8> &notice) {
    post(receiver, command, 0, notice.data(), static_cast<u32>(notice.size()));
}

constexpr u8 kUtf8Selector = 0x15;

// The iconv name of a text whose selector carries a zero byte (0x10 0x00 0x0N, ISO 8859-N, or 0x11,
// the two-byte BMP form), with the selector's length and the input step of one character; nullptr
// for every other text.
const char *zeroSelectorCharset(const psi::Span &name, size_t &selectorLength, size_t &unitLength) {
    static const char *const kIso8859[16] = {nullptr,      "ISO-8859-1",  "ISO-8859-2",  "ISO-8859-3",
                                             "ISO-8859-4", "ISO-8859-5",  "ISO-8859-6",  "ISO-8859-7",
                                             "ISO-8859-8", "ISO-8859-9",  "ISO-8859-10", "ISO-8859-11",
                                             nullptr,      "ISO-8859-13", "ISO-8859-14", "ISO-8859-15"};
    if (name.size >= 3 && name.data[0] == 0x10 && name.data[1] == 0x00 && name.data[2] < 16) {
        selectorLength = 3;
        unitLength = 1;
        return kIso8859[name.data[2]];
    }
    if (name.size >= 1 && name.data[0] == 0x11) {
        selectorLength = 1;
        unitLength = 2;
        return "UCS-2BE";
    }
    return nullptr;
}

// The text after the selector as UTF-8, whole characters only, at most `room` bytes; characters the
// table does not define are left out.
size_t toUtf8(const char *charset, const u8 *text, size_t size, size_t unitLength, char *out, size_t room) {
    iconv_t cd = iconv_open("UTF-8", charset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char *in = reinterpret_cast<char *>(const_cast<u8 *>(text));
    size_t inLeft = size;
    char *outp = out;
    size_t outLeft = room;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1)) break;
        if (errno != EILSEQ || inLeft < unitLength) break;  // full output or a cut character at the end
        in += unitLength;
        inLeft -= unitLength;
    }
    iconv_close(cd);
    return room - outLeft;
}

bool isUtf8Continuation(u8 byte) { return (byte & 0xC0) == 0x80; }

// How many of the name's bytes fit into `room` without cutting a character of its table: a letter
// of UTF-8 or of the two-byte tables (0x12 to 0x14), or a diacritic of the default table and the
// letter it stands before.
size_t wholeCharacters(const psi::Span &name, size_t room) {
    if (name.size <= room) return name.size;
    const u8 selector = name.data[0];
    size_t n = room;
    if (selector == kUtf8Selector) {
        for (int back = 0; back < 3 && n > 1 && isUtf8Continuation(name.data[n]); ++back) --n;
    } else if (selector >= 0x12 && selector <= 0x14) {
        n = 1;
        while (true) {
            const size_t next = n + (name.data[n] >= 0x81 ? 2 : 1);  // a byte from 0x81 on leads a letter
            if (next > room) break;
            n = next;
        }
    } else if (selector >= 0x20 && name.data[n - 1] >= 0xC1 && name.data[n - 1] <= 0xCF) {
        --n;
    }
    return n;
}

// Name fields hold up to 128 bytes and need not end in a terminator; the length says how many count.
// A name whose selector holds a zero byte would read as empty wherever names are taken as terminated
// text, so it is kept as 0x15 and its UTF-8; every other name is kept as broadcast.
void setName(char (&field)[SERVICE_NAME_MAX], u8 &length, const psi::Span &name) {
    std::memset(field, 0, sizeof field);
    size_t selectorLength = 0, unitLength = 1;
    if (const char *charset = zeroSelectorCharset(name, selectorLength, unitLength)) {
        field[0] = static_cast<char>(kUtf8Selector);
        const size_t n = toUtf8(charset, name.data + selectorLength, name.size - selectorLength, unitLength,
                                field + 1, sizeof field - 1);
        length = static_cast<u8>(1 + n);
        return;
    }
    const size_t n = wholeCharacters(name, sizeof field);
    std::memcpy(field, name.data, n);
    length = static_cast<u8>(n);
}

bool namesInternetService(const char (&field)[SERVICE_NAME_MAX], u8 length) {
    const std::string_view name(field, length < sizeof field ? length : sizeof field);
    for (const char *word : {"internet", "Internet", "INTERNET", "connect", "Connect", "CONNECT"}) {
        if (name.find(word) != std::string_view::npos) return true;
    }
    return false;
}

const char *handlerOf(u8 tag) {
    switch (tag) {
    case psi::kServiceListDescriptor: return "ProcessServiceListDesc";
    case psi::kServiceDescriptor: return "ProcessServiceDesc";
    case psi::kTerrestrialDeliveryDescriptor: return "ProcessTDeliverySysDesc";
    case psi::kExtensionDescriptor: return "ProcessExtensionDesc";
    case psi::kLogicalChannelDescriptor: return "ProcessLcnDesc";
    default: return "ProcessLcnV2Desc";
    }
}

// The descriptor handlers, acting on the record the descriptors belong to and on the service list.
// Handlers of descriptors that name other services work on copies: the record keeps its own
// service id, and a later descriptor of the loop copies no other service's number from it.
struct DescriptorHandler {
    service_info_t &record;
    u32 list;

    void operator()(const psi::EmptyDescriptor &d) const {
        diag_printf_error(kTrace, "%s()- invalid parameters. \r\n", handlerOf(d.tag));
    }

    void operator()(const psi::ServiceListDescriptor &d) const {
        for (const psi::ServiceListEntry &entry : d.entries) {
            service_info_t named = record;
            named.m_stService.m_dwServiceId = entry.serviceId;
            service_info_t found{};
            if (CHANNEL_ServiceInfoGet(&named.m_stService, &found, list) != 0) CHANNEL_CopyServiceInfo(&found, &named);
            CHANNEL_UpdateServiceInfoToList(&found, list);
        }
    }

    void operator()(const psi::ServiceDescriptor &d) const {
        record.m_bSerType = psi::internalServiceType(d.serviceType);
        setName(record.m_pbProNetName, record.m_bPrvdNameLen, d.providerName);
        setName(record.m_pbServiceName, record.m_bSerNameLen, d.serviceName);
        if (namesInternetService(record.m_pbServiceName, record.m_bSerNameLen)) record.m_bIsVaild = 0;
    }

    void operator()(const psi::DeliveryDescriptor &d) const {
        for (const psi::DeliveryTuning &tuning : d.tunings) {
            TunerBaseParam_t found{};
            found.m_dwFrqn = tuning.frequencyKHz;
            found.m_bBandwidth = tuning.bandwidth;
            found.m_bTunerType = tuning.tunerType;
            post(Receiver::Scan, PSISI_SEARCH_CMD_FREQUENCY, 0, &found, sizeof found);
        }
    }

    void operator()(const psi::LogicalChannelDescriptor &d) const {
        for (const psi::LogicalChannel &channel : d.channels) {
            service_info_t entry = record;
            entry.m_bIsLcnValid = 1;
            entry.m_stService.m_dwServiceId = channel.serviceId;
            entry.m_bIsVisible = channel.visible ? 1 : 0;
            entry.m_dwLcn = channel.number;
            service_info_t found{};
            const bool known =
                CHANNEL_ServiceInfoGet(&entry.m_stService, &found, list) == 0 ||
                (d.lookUpByNetworkId &&
                 CHANNEL_ServiceInfoGetByServiceIdAndNetId(channel.serviceId, entry.m_stService.m_dwNetId, &found, list) == 0);
            if (known) {
                found.m_bIsLcnValid = entry.m_bIsLcnValid;
                found.m_bIsVisible = entry.m_bIsVisible;
                found.m_dwLcn = entry.m_dwLcn;
            } else {
                CHANNEL_CopyServiceInfo(&found, &entry);
            }
            CHANNEL_UpdateServiceInfoToList(&found, list);
        }
    }
};

void ProcessDescriptor(const DescriptorList &descriptors, service_info_t &record, u32 list) {
    for (const psi::Descriptor &descriptor : descriptors) std::visit(DescriptorHandler{record, list}, descriptor);
}

// Decodes the table's own loop when it has one, then the loop of each entry, into out in that
// order; false when one does not fit. Straight from the table: no list of loops is built first.
template <typename Entries>
bool decodeLoops(const psi::Span *tableLoop, const Entries &entries, std::vector<DescriptorList> &out) {
    out.resize(entries.size() + (tableLoop ? 1 : 0));
    auto loop = out.begin();
    if (tableLoop && !psi::decodeDescriptors(*tableLoop, *loop++)) return false;
    for (const auto &entry : entries) {
        if (!psi::decodeDescriptors(entry.descriptors, *loop++)) return false;
    }
    return true;
}

// ---- PAT ----

void appendProgram(u16 programNumber, u16 pid) {
    std::lock_guard<std::mutex> guard(g_programListLock);
    if (dwCurrPmtPidCnt >= PSISI_PAT_MAX_PROGRAMS) return;
    putPatNoticeEntry(pstPmtPidInfoData, dwCurrPmtPidCnt, {programNumber, pid});
    ++dwCurrPmtPidCnt;
}

void patIntoList(const psi::Pat &pat, u8 status, const Tuning &tuning) {
    const u16 tsid = pat.section.tableIdExtension;
    PSISI_SetCurTsId(tsid);
    const u16 originalNetworkId = PSISI_GetCurOrgNetId();
    if (pat.programs.empty()) diag_printf_error(kTrace, "ProcessPmtPidInfo()- invalid parameters. \r\n");
    for (const psi::PatProgram &program : pat.programs) {
        if (program.programNumber == 0) continue;  // the network PID
        const dvb_service_t key = serviceKey(originalNetworkId, tsid, program.programNumber, tuning);
        if (status == PSISI_STATUS_SCANNING && !CHANNEL_IsServiceInList(&key, SERVICE_LIST_ORIGINAL)) {
            service_info_t record{};
            record.m_stService = key;
            CHANNEL_UpdateServiceInfoToList(&record, SERVICE_LIST_ORIGINAL);
        }
        appendProgram(program.programNumber, program.pid);
    }
}

void sendPmtPidToZapper() {
    postNotice(Receiver::Zapper, PSISI_ZAPPER_MSG_TABLE, writeZapperPatNotice(g_rememberedPmtPid));
}

void patForZapper(const psi::Pat &pat) {
    if (pat.section.tableIdExtension != PSISI_GetCurTsId()) return;
    if (pat.programs.empty()) {
        diag_printf_error(kTrace, "GetFixedPmtPid()- invalid parameters. \r\n");
        return;
    }
    const u16 serviceId = PSISI_GetCurServiceId();
    for (const psi::PatProgram &program : pat.programs) {
        if (program.programNumber == 0 || program.programNumber != serviceId) continue;
        g_serviceListedInCycle = true;
        if (program.pid != g_rememberedPmtPid) {
            g_rememberedPmtPid = program.pid;
            sendPmtPidToZapper();
        }
        return;
    }
}

void patComplete(const psi::Pat &pat, u8 status) {
    if (status == PSISI_STATUS_ZAPPING) {
        // Only the whole table tells that the service is not listed: its sections may be spread.
        if (!g_serviceListedInCycle) g_rememberedPmtPid = PSISI_NO_PMT_PID;
        g_serviceListedInCycle = false;
        sendPmtPidToZapper();
        return;
    }
    std::vector<u8> notice;
    u16 count = 0;
    {
        std::lock_guard<std::mutex> guard(g_programListLock);
        count = dwCurrPmtPidCnt;
        if (count) {
            putPatNoticeHead(pstPmtPidInfoData, pat.section.version, count);
            notice.assign(pstPmtPidInfoData, pstPmtPidInfoData + PSISI_PAT_NOTICE_SIZE);
        }
        dwCurrPmtPidCnt = 0;
    }
    if (!count) notice = writePatNotice(pat.section.version, {});
    if (count && status == PSISI_STATUS_MONITORING) {
        CHANNEL_FreeServiceInfoByPAT(notice.data(), count, PSISI_GetCurTsId(), PSISI_GetCurOrgNetId());
    }
    if (status == PSISI_STATUS_SCANNING) {
        post(Receiver::Scan, PSISI_SEARCH_CMD_TABLE, 0, notice.data(), static_cast<u32>(notice.size()));
    } else {
        post(Receiver::Monitor, PSISI_MONITOR_CMD_TABLE, 0, notice.data(), static_cast<u32>(notice.size()));
    }
}

// ---- PMT ----

bool isVideo(u8 streamType) {
    using namespace psi::stream_type;
    return streamType == kMpeg1Video || streamType == kMpeg2Video || streamType == kH264 || streamType == kHevc ||
           streamType == kAvs;
}
bool isAudio(u8 streamType) {
    using namespace psi::stream_type;
    return streamType == kMpeg1Audio || streamType == kMpeg2Audio || streamType == kAacAdts || streamType == kAacLatm ||
           streamType == kAc3 || streamType == kDts;
}

std::atomic<bool> g_sdtMissing{false};

void pmtIntoRecord(const psi::Pmt &pmt, const std::vector<DescriptorList> &loops, const Tuning &tuning, u32 list,
                   u8 status) {
    const dvb_service_t key =
        serviceKey(PSISI_GetCurOrgNetId(), PSISI_GetCurTsId(), pmt.section.tableIdExtension, tuning);
    service_info_t record{};
    if (CHANNEL_ServiceInfoGet(&key, &record, list) != 0) {
        diag_printf_error(kTrace, "ProcessPmtTable()- no valid sevice in the list. \r\n");
        return;
    }
    ProcessDescriptor(loops[0], record, list);
    bool video = false;
    bool audio = false;
    bool data = false;
    for (size_t i = 0; i < pmt.streams.size(); ++i) {
        ProcessDescriptor(loops[i + 1], record, list);
        const u8 type = pmt.streams[i].streamType;
        video = video || isVideo(type);
        audio = audio || isAudio(type);
        data = data || type == psi::stream_type::kDsmccB;
    }
    if (record.m_bSerType == CHANNEL_SERVICE_TYPE_OTHER) {
        record.m_bSerType = video  ? CHANNEL_SERVICE_TYPE_TV
                            : audio ? CHANNEL_SERVICE_TYPE_RADIO
                            : data  ? CHANNEL_SERVICE_TYPE_DATA
                                    : CHANNEL_SERVICE_TYPE_OTHER;
    }
    // Without an SDT the PMT is all that describes the service: its streams make it one to list.
    if (status == PSISI_STATUS_SCANNING && g_sdtMissing) record.m_bIsVaild = 1;
    record.m_bPlpId = tuning.t2.m_bPlpId;
    record.m_bProfileType = tuning.t2.m_bProfileType;
    PSISI_GetCurSignal(&record.m_bSgnlStrength, &record.m_bSgnlQuality);
    if (record.m_bSerNameLen == 0) {
        std::memcpy(record.m_pbServiceName, kUnknownName, sizeof kUnknownName - 1);
        record.m_bSerNameLen = sizeof kUnknownName - 1;
    }
    CHANNEL_UpdateServiceInfoToList(&record, list);
}

void pmtComplete(u16 pid, const psi::Pmt &pmt, const u8 *section, u32 length, u8 status) {
    if (status == PSISI_STATUS_ZAPPING) {
        post(Receiver::Zapper, PSISI_ZAPPER_MSG_TABLE, 0, section, length);
    } else if (status == PSISI_STATUS_MONITORING) {
        postNotice(Receiver::Monitor, PSISI_MONITOR_CMD_TABLE,
                   writeVersionNotice(pid, kPmtTable, pmt.section.version, section, length));
    } else if (status == PSISI_STATUS_SCANNING) {
        postNotice(Receiver::Scan, PSISI_SEARCH_CMD_TABLE, writeHeadNotice(pid, kPmtTable));
    }
}

// ---- SDT ----

service_info_t sdtServiceIntoList(const psi::Sdt &sdt, const psi::SdtService &service,
                                  const DescriptorList &descriptors, const Tuning &tuning, u32 list) {
    const dvb_service_t key = serviceKey(sdt.originalNetworkId, sdt.section.tableIdExtension, service.serviceId, tuning);
    service_info_t record{};
    if (CHANNEL_ServiceInfoGet(&key, &record, list) == 0) {
        record.m_stService.m_bTunerType = key.m_bTunerType;
        record.m_stService.m_bBandwidth = key.m_bBandwidth;
        record.m_stService.m_dwFrqn = key.m_dwFrqn;
    } else {
        record = service_info_t{};
        record.m_stService = key;
    }
    if (tuning.isT2()) {
        record.m_bPlpId = tuning.t2.m_bPlpId;
        record.m_bProfileType = tuning.t2.m_bProfileType;
    }
    record.m_bIsVaild = 1;
    record.m_bSdtEitFlags = service.eitFlags;
    record.m_bSdtStatus = service.status;
    ProcessDescriptor(descriptors, record, list);
    CHANNEL_UpdateServiceInfoToList(&record, list);
    return record;
}

void sdtComplete(const psi::Sdt &sdt, u8 status) {
    g_sdtMissing = false;
    const u16 tsid = sdt.section.tableIdExtension;
    PSISI_SetCurTsId(tsid);
    PSISI_SetCurOrgNetId(sdt.originalNetworkId);
    if (status == PSISI_STATUS_SCANNING) {
        postNotice(Receiver::Scan, PSISI_SEARCH_CMD_TABLE, writeScanSdtNotice(tsid));
    } else {
        postNotice(Receiver::Monitor, PSISI_MONITOR_CMD_TABLE, writeVersionNotice(kSdtPid, kSdtActualTable, sdt.section.version));
    }
}

// ---- NIT ----

void nitComplete(const psi::Nit &nit, u8 status) {
    if (status == PSISI_STATUS_SCANNING) {
        postNotice(Receiver::Scan, PSISI_SEARCH_CMD_TABLE, writeHeadNotice(kNitPid, nit.section.tableId));
    } else {
        postNotice(Receiver::Monitor, PSISI_MONITOR_CMD_TABLE,
                   writeVersionNotice(kNitPid, nit.section.tableId, nit.section.version));
    }
}

bool isListStatus(u8 status) { return status == PSISI_STATUS_SCANNING || status == PSISI_STATUS_MONITORING; }
bool isActiveStatus(u8 status) { return status != PSISI_STATUS_IDLE; }

// A decoded section of a table with its descriptor loops, and what the parser acts for.
template <typename Table>
struct Collected {
    u8 status = PSISI_STATUS_IDLE;
    Tuning tuning;
    Table table;
    std::vector<DescriptorList> loops;
};

// What tells one table parser from another in the steps they share.
template <typename Table>
struct TableRule {
    const char *parser;       // in the argument trace
    const char *invalidName;  // in the invalid-data trace; kept word for word, even where it names another parser
    bool (*accepts)(u8 status);
    bool (*owns)(const TableSlot &slot);
    // Decodes the whole section and the descriptor loops the status needs; false when one does not fit.
    bool (*decode)(const u8 *section, u32 length, u8 status, Table &table, std::vector<DescriptorList> &loops);
};

struct NoAction {
    template <typename... Args>
    void operator()(Args &&...) const {}
};

// The steps every table parser shares: arguments, task status, the table's slot (held locked to
// the end), its timer, the section decoded whole or dropped with one trace, its bookkeeping. Then
// parse(c) for a section to take, and complete(c, slot) once every section of the version has come;
// started() when the section starts a new collection, skipped(c) for a section not taken.
template <typename Table, typename Parse, typename Complete, typename Started = NoAction, typename Skipped = NoAction>
void collectSection(const TableRule<Table> &rule, u32 handle, const u8 *section, u32 length, Parse &&parse,
                    Complete &&complete, Started &&started = {}, Skipped &&skipped = {}) {
    if (!checkArguments(rule.parser, section, length)) return;
    Collected<Table> c;
    c.status = PSISI_GetPsisiTaskStatus();
    if (!rule.accepts(c.status)) return;
    std::optional<LockedSlot> locked = lockSlotByHandle(handle);
    if (!locked || !rule.owns(locked->slot)) return;
    TableSlot &slot = locked->slot;
    c.tuning = currentTuning();
    slot.restartTimer();
    if (!rule.decode(section, length, c.status, c.table, c.loops)) return traceInvalidData(rule.invalidName, section, length);
    const psi::LongSection &head = c.table.section;
    bool newCollection = false;
    const bool take = slot.takeSection(head.version, head.currentNext, head.sectionNumber, head.lastSectionNumber,
                                       newCollection);
    if (newCollection) started();
    if (!take) return skipped(c);
    parse(c);
    if (!slot.complete()) return;
    // The next repetition is collected anew.
    slot.version = kVersionDone;
    complete(c, slot);
}

bool decodePat(const u8 *section, u32 length, u8, psi::Pat &pat, std::vector<DescriptorList> &) {
    return psi::decodePat(section, length, pat);
}

bool decodePmt(const u8 *section, u32 length, u8 status, psi::Pmt &pmt, std::vector<DescriptorList> &loops) {
    if (!psi::decodePmt(section, length, pmt)) return false;
    // Descriptors act on the lists only while scanning or monitoring.
    if (!isListStatus(status)) return true;
    return decodeLoops(&pmt.programDescriptors, pmt.streams, loops);
}

bool decodeSdt(const u8 *section, u32 length, u8, psi::Sdt &sdt, std::vector<DescriptorList> &loops) {
    if (!psi::decodeSdt(section, length, sdt)) return false;
    return decodeLoops(nullptr, sdt.services, loops);
}

bool decodeNit(const u8 *section, u32 length, u8, psi::Nit &nit, std::vector<DescriptorList> &loops) {
    if (!psi::decodeNit(section, length, nit)) return false;
    return decodeLoops(&nit.networkDescriptors, nit.transportStreams, loops);
}

const TableRule<psi::Pat> kPatRule{"ProcessPatTable", "ProcessPatTable", isActiveStatus,
                                   [](const TableSlot &slot) { return slot.pid == kPatPid; }, decodePat};
const TableRule<psi::Pmt> kPmtRule{"ProcessPmtTable", "ProcessSdtTable", isActiveStatus,
                                   [](const TableSlot &slot) { return slot.tableId == kPmtTable; }, decodePmt};
const TableRule<psi::Sdt> kSdtRule{"ProcessSdtTable", "ProcessSdtTable", isListStatus,
                                   [](const TableSlot &slot) { return slot.pid == kSdtPid; }, decodeSdt};
const TableRule<psi::Nit> kNitRule{"ProcessNitTable", "ProcessNitTable", isListStatus,
                                   [](const TableSlot &slot) { return slot.pid == kNitPid; }, decodeNit};

}  // namespace

void resetProgramList() {
    std::lock_guard<std::mutex> guard(g_programListLock);
    dwCurrPmtPidCnt = 0;
}

void ProcessPatTable(u32 handle, const u8 *section, u32 length) {
    collectSection(
        kPatRule, handle, section, length,
        [](const Collected<psi::Pat> &c) {
            if (c.status == PSISI_STATUS_ZAPPING) {
                patForZapper(c.table);
            } else {
                patIntoList(c.table, c.status, c.tuning);
            }
        },
        [](const Collected<psi::Pat> &c, TableSlot &) { patComplete(c.table, c.status); },
        [] {
            resetProgramList();
            g_serviceListedInCycle = false;
        });
}

void ProcessPmtTable(u32 handle, const u8 *section, u32 length) {
    collectSection(
        kPmtRule, handle, section, length,
        [](const Collected<psi::Pmt> &c) {
            if (isListStatus(c.status)) pmtIntoRecord(c.table, c.loops, c.tuning, listOf(c.status), c.status);
        },
        [&](const Collected<psi::Pmt> &c, TableSlot &slot) { pmtComplete(slot.pid, c.table, section, length, c.status); },
        NoAction{},
        [&](const Collected<psi::Pmt> &c) {
            if (c.status == PSISI_STATUS_ZAPPING) post(Receiver::Zapper, PSISI_ZAPPER_MSG_TABLE, 0, section, length);
        });
}

void ProcessSdtTable(u32 handle, const u8 *section, u32 length) {
    std::vector<service_info_t> records;
    u8 version = 0;
    collectSection(
        kSdtRule, handle, section, length,
        [&](const Collected<psi::Sdt> &c) {
            const psi::Sdt &sdt = c.table;
            version = sdt.section.version;
            for (size_t i = 0; i < sdt.services.size(); ++i) {
                records.push_back(sdtServiceIntoList(sdt, sdt.services[i], c.loops[i], c.tuning, listOf(c.status)));
            }
        },
        [](const Collected<psi::Sdt> &c, TableSlot &) { sdtComplete(c.table, c.status); });
    // The programme database is written once the slot is let go: a write may wait for an EIT task.
    for (const service_info_t &record : records) EPG_SaveServiceInfo(&record, version);
}

void ProcessNitTable(u32 handle, const u8 *section, u32 length) {
    collectSection(
        kNitRule, handle, section, length,
        [](const Collected<psi::Nit> &c) {
            const u32 list = listOf(c.status);
            service_info_t network{};
            ProcessDescriptor(c.loops[0], network, list);
            for (size_t i = 0; i < c.table.transportStreams.size(); ++i) {
                service_info_t record{};
                record.m_stService.m_dwTsId = c.table.transportStreams[i].transportStreamId;
                record.m_stService.m_dwNetId = c.table.transportStreams[i].originalNetworkId;
                if (c.tuning.isT2()) {
                    record.m_bPlpId = c.tuning.t2.m_bPlpId;
                    record.m_bProfileType = c.tuning.t2.m_bProfileType;
                }
                ProcessDescriptor(c.loops[i + 1], record, list);
            }
        },
        [](const Collected<psi::Nit> &c, TableSlot &) { nitComplete(c.table, c.status); });
}

void setSdtMissing(bool missing) { g_sdtMissing = missing; }

void ProcessTdtTable(const u8 *section, u32 length) {
    if (!checkArguments("ProcessTdtTable", section, length)) return;
    psi::Tdt tdt;
    if (!psi::decodeTdt(section, length, tdt)) {
        diag_printf_error(kTrace, "ProcessTdtTable() - TDT invalid, dataLen=%d\r\n", static_cast<int>(length));
        return;
    }
    dt_set_utc_time(tdt.utcTime);
}

void ProcessTotTable(const u8 *section, u32 length) {
    if (!checkArguments("ProcessTotTable", section, length)) return;
    psi::Tot tot;
    if (!psi::decodeTot(section, length, tot)) {
        diag_printf_error(kTrace, "ProcessTotTable() - TDT invalid, dataLen=%d\r\n", static_cast<int>(length));
        return;
    }
    dt_set_utc_time(tot.utcTime);
    // The "DEU" entry, else the first: a Czech or Slovak TOT names only its own country. Every TOT
    // makes the offset known, 0 when it lists none.
    const psi::LocalTimeOffset *german = nullptr;
    for (const psi::LocalTimeOffset &entry : tot.offsets) {
        if (std::memcmp(entry.countryCode, "DEU", 3) == 0) {
            german = &entry;
            break;
        }
    }
    const psi::LocalTimeOffset *chosen = german ? german : (tot.offsets.empty() ? nullptr : &tot.offsets.front());
    int minutes = 0;
    if (chosen) {
        minutes = tot.utcSeconds > chosen->timeOfChangeSeconds ? chosen->nextOffsetMinutes : chosen->offsetMinutes;
        if (chosen->negative) minutes = -minutes;
    }
    dt_set_local_time_offset(static_cast<i16>(minutes), 1);
    if (chosen) {
        // Schedules reach days past the change: each event is turned to local time with the offset of its side.
        const int sign = chosen->negative ? -1 : 1;
        dt_set_local_time_change(chosen->timeOfChangeSeconds, static_cast<i16>(sign * chosen->offsetMinutes),
                                 static_cast<i16>(sign * chosen->nextOffsetMinutes));
    }
    notifyDateTimeChange();
    diag_printf_call(kTrace, "ProcessTotTable()- return,isFind = 0x%x\r\n", german ? 1 : 0);
}

}  // namespace zeb::psisi
