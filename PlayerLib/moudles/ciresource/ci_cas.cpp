/*
 * Builds CA PMTs for a CI module from PMT sections and keeps the table of open conditional access
 * sessions. A PMT handed to cas_send_program_pmt is cut down to its CA and scrambling descriptors,
 * wrapped as an APDU, sent, and kept in g_cas if the send succeeded. Session messages come in
 * through cas_on_message: an open request claims a slot, the opened session is asked for its CA
 * info, and the arrival of that info makes the kept CA PMT go out again. One semaphore guards the
 * kept CA PMT, and each session slot has a mutex of its own.
 */
#include "ci_cas.h"

#include <algorithm>
#include <cstdint>
#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "byte_reader.h"
#include "ci_apdu.h"
#include "ci_proxy.h"
#include "ks_lock.h"
#include "ks_trace.h"
#include "psisi.h"
#include "stick_cmd_channel.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_CAS;
constexpr u8 kCaDescriptor = 0x09;
constexpr u8 kScramblingDescriptor = 0x65;
// PMT bytes before the program descriptors, and the CRC_32 behind the last stream.
constexpr size_t kPmtFixedHead = 12;
constexpr size_t kCrcSize = 4;
// stream_type (1 byte), the PID (2) and ES_info_length (2). The first three bytes are copied into
// the CA PMT as they stand; the length is written anew, since fewer descriptors may remain.
constexpr size_t kEsHead = 5;

// The service a CA PMT was last handed on for: original_network_id, transport_stream_id,
// program_number.
using ServiceKey = std::tuple<u16, u16, u16>;

// The longest CA PMT: a section of the longest section_length, and the APDU's head.
constexpr size_t kMaxCaPmt = 3 + 0x0FFF + CAS_APDU_OVERHEAD;

// Guarded by s_stCasAppsemLock. Of fixed size, so nothing is freed at program end under a sender.
struct CasState {
    // Empty until the first successful send and again after cas_reset_list_management. An empty
    // value compares unequal to every service, so the next CA PMT then goes out with list
    // management "only".
    std::optional<ServiceKey> lastService;
    // The whole APDU, head included; only the first lastCaPmtLength bytes are meaningful.
    std::array<u8, kMaxCaPmt> lastCaPmt;  // s_pbLastCaPmt
    // 0 means that no CA PMT has been sent successfully yet. A reset of the list management leaves
    // it alone, so the kept CA PMT can still be sent again.
    size_t lastCaPmtLength = 0;           // s_dwLastCaPmtLen
};
CasState g_cas;
KS_Sem_t s_stCasAppsemLock = 0;
std::once_flag g_casLockOnce;

// Made on first use, so a CA PMT sent before cas_init runs is still guarded.
KS_Sem_t *casLock() {
    std::call_once(g_casLockOnce, [] { KS_OsSemCreate(&s_stCasAppsemLock, "s_stCasAppsemLock", 1); });
    return &s_stCasAppsemLock;
}

// One slot of the session table. The mutex guards the other fields, and sessionNumber means
// something only while inUse is set, as freeing a slot leaves the old number behind.
struct cas_sess_t {
    std::mutex lock;
    bool inUse = false;
    u16 sessionNumber = 0;
    bool caInfoReceived = false;
    std::vector<u16> caSystemIds;
};
std::array<cas_sess_t, CAS_MAX_SESSIONS> s_stCasSess;

// Appends the CA and scrambling descriptors of the loop; the number of bytes appended.
size_t appendCaDescriptors(std::vector<u8> &out, const u8 *loop, size_t length) {
    // One byte more than the loop, because cas_GetCaDescritorFromInfo succeeds only when the
    // copied bytes stay strictly below the capacity. A loop made up entirely of wanted descriptors
    // would otherwise be reported as a failure.
    std::vector<u8> copied(length + 1);
    u32 capacity = static_cast<u32>(copied.size());
    if (cas_GetCaDescritorFromInfo(copied.data(), &capacity, loop, static_cast<u32>(length)) != 0) return 0;
    out.insert(out.end(), copied.begin(), copied.begin() + capacity);
    return capacity;
}

// Writes the 12-bit length field (upper bits 0) and, when descriptors were copied, ca_pmt_cmd_id
// and the descriptors.
void appendInfo(std::vector<u8> &body, const u8 *loop, size_t length) {
    // The length is not known until the descriptors have been filtered, so two zero bytes hold its
    // place and are filled in at the end. They stay zero when nothing is copied.
    const size_t lengthAt = body.size();
    body.push_back(0);
    body.push_back(0);
    if (length == 0) return;
    body.push_back(CAS_CMD_OK_DESCRAMBLING);
    const size_t copied = appendCaDescriptors(body, loop, length);
    if (copied == 0) {
        // The command id may only be present together with descriptors, so it is taken back and
        // the length stays 0.
        body.pop_back();
        return;
    }
    // The length counts the command id as well: one CA descriptor of 6 bytes gives 7, written as
    // 0x00 0x07.
    const u16 field = static_cast<u16>((copied + 1) & 0x0FFF);
    body[lengthAt] = static_cast<u8>(field >> 8);
    body[lengthAt + 1] = static_cast<u8>(field);
}

// The ca_pmt body of a PMT section, or nothing when the section does not hold its loops.
std::optional<std::vector<u8>> formatBody(u8 listManagement, const u8 *section, size_t length) {
    zeb::ByteReader header(section, length);
    header.skip(1);
    // Everything is read within the section (its CRC_32 last), which must lie whole in the data.
    const size_t end = 3 + (header.u16() & 0x0FFF);
    // Passing this check also makes the fixed reads up to section[11] below lie within the data.
    if (!header.ok() || end > length || end <= kPmtFixedHead) return std::nullopt;

    // After the list management byte come program_number (2 bytes) and the byte with
    // version_number and current_next_indicator, copied unchanged from the PMT.
    std::vector<u8> body{listManagement, section[3], section[4], section[5]};
    const size_t programInfoLength = ((section[10] & 0x0F) << 8) | section[11];
    diag_printf_info(kTraceModule, "cas_format_ca_pmt() - program info length: %d\r\n",
                     static_cast<int>(programInfoLength));
    if (programInfoLength > 0 && kPmtFixedHead + programInfoLength >= end) return std::nullopt;
    appendInfo(body, section + kPmtFixedHead, programInfoLength);

    // The streams up to the CRC; an entry must hold its whole head and its descriptors.
    size_t c = kPmtFixedHead + programInfoLength;
    // Example: section_length 23 gives end 26. Without program descriptors the first stream starts
    // at 12; with 5 descriptor bytes it ends at 22, where 22 + 4 is no longer below 26, so the
    // walk stops in front of the CRC.
    while (c + kCrcSize < end) {
        if (c + kEsHead >= end) return std::nullopt;
        const size_t esInfoLength = ((section[c + 3] & 0x0F) << 8) | section[c + 4];
        diag_printf_info(kTraceModule, "cas_format_ca_pmt() - es info length: %d\r\n", static_cast<int>(esInfoLength));
        if (esInfoLength > 0 && c + kEsHead + esInfoLength >= end) return std::nullopt;
        // A stream is listed even when none of its descriptors are wanted; appendInfo then writes
        // a zero length for it.
        body.insert(body.end(), section + c, section + c + 3);
        appendInfo(body, section + c + kEsHead, esInfoLength);
        c += kEsHead + esInfoLength;
    }
    return body;
}

std::optional<std::vector<u8>> formatApdu(u8 listManagement, const u8 *section, size_t length) {
    diag_printf_info(kTraceModule, "cas_format_ca_pmt() - entry,ca_pmt_list_cmd=0x%02X\r\n", listManagement);
    if (!section || length <= 4) {
        diag_printf_error(kTraceModule, "cas_format_ca_pmt()- invalid parameters \r\n");
        return std::nullopt;
    }
    std::optional<std::vector<u8>> body = formatBody(listManagement, section, length);
    if (!body) {
        diag_printf_error(kTraceModule, "cas_format_ca_pmt() - return ERROR\r\n");
        return std::nullopt;
    }
    // Reserves the longest possible length field, then shrinks to the size actually written, so
    // that the body follows the length field without a gap.
    std::vector<u8> apdu(APDU_TAG_SIZE + APDU_MAX_LENGTH_FIELD_SIZE);
    apdu[0] = static_cast<u8>(APDU_TAG_CA_PMT >> 16);
    apdu[1] = static_cast<u8>(APDU_TAG_CA_PMT >> 8);
    apdu[2] = static_cast<u8>(APDU_TAG_CA_PMT);
    const u8 fieldSize = asnWriteApduLengthField(apdu.data() + APDU_TAG_SIZE, static_cast<u32>(body->size()));
    apdu.resize(APDU_TAG_SIZE + fieldSize);
    apdu.insert(apdu.end(), body->begin(), body->end());
    diag_printf_info(kTraceModule, "cas_format_ca_pmt() - return OK\r\n");
    diag_printf_bytes_speclev(kTraceModule, KS_TRACE_INFO, apdu.data(), static_cast<u32>(apdu.size()),
                              "cas_send_program_pmt() - capmt without tag:");
    return apdu;
}

// Position of the list-management byte (the first body byte) in a CA PMT APDU, or 0 when the APDU
// does not reach it.
size_t listManagementPosition(const u8 *apdu, u32 length) {
    // 0 can serve as "not found" because the tag always comes before the body.
    if (length <= APDU_TAG_SIZE) return 0;
    const u8 field = apdu[APDU_TAG_SIZE];
    // A length field below 0x80 is the length itself, in one byte. Otherwise its low 7 bits count
    // the length bytes that follow: 0x82 puts the body 3 bytes after the tag.
    const size_t position = field < 0x80 ? APDU_TAG_SIZE + 1 : APDU_TAG_SIZE + 1 + (field & 0x7F);
    return position < length ? position : 0;
}

// Sends an APDU with s_stCasAppsemLock held by the caller.
int sendLocked(u8 listManagement, const u8 *apdu, size_t length) {
    return cas_send_ca_pmt(listManagement, length ? apdu : nullptr, static_cast<u32>(length));
}

void answerOpenSession(const xmsg_t &request, u8 status) {
    diag_printf_info(kTraceModule, "cas_on_message() - will send APP_OPEN_SS_RSP to PROXY\r\n");
    proxy_answer_open_ss(&request, status);
}

// Claims the first free slot and answers with status 0, or with CAS_SESSION_TABLE_FULL when every
// slot is in use. The slot is filled in before the answer goes out, so it is ready for the
// messages that follow.
void openSession(const xmsg_t &msg) {
    const u16 ssnb = msg.m_bd.open_ss_req.ssnb;
    diag_printf_info(kTraceModule, "cas_on_message() - cas_on_message received, ssnb=%d\r\n", ssnb);
    for (cas_sess_t &session : s_stCasSess) {
        std::lock_guard<std::mutex> guard(session.lock);
        if (session.inUse) continue;
        session.inUse = true;
        session.sessionNumber = ssnb;
        session.caInfoReceived = false;
        session.caSystemIds.clear();
        answerOpenSession(msg, 0);
        return;
    }
    diag_printf_error(kTraceModule, "cas_on_message() - cas session table full\r\n");
    answerOpenSession(msg, CAS_SESSION_TABLE_FULL);
}

// Does not stop at the first match, so every slot holding this session number is freed. An unknown
// number changes nothing.
void breakSession(u16 ssnb) {
    for (cas_sess_t &session : s_stCasSess) {
        std::lock_guard<std::mutex> guard(session.lock);
        if (!session.inUse || session.sessionNumber != ssnb) continue;
        session.inUse = false;
        session.caInfoReceived = false;
        session.caSystemIds.clear();
    }
}

// Stores the module's CA system ids for the session; true when the session was found.
bool storeCaInfo(u16 ssnb, const u8 *body, u32 length) {
    for (cas_sess_t &session : s_stCasSess) {
        std::lock_guard<std::mutex> guard(session.lock);
        if (!session.inUse || session.sessionNumber != ssnb) continue;
        session.caInfoReceived = true;
        // A new CA info replaces the earlier list rather than adding to it.
        session.caSystemIds.clear();
        zeb::ByteReader ids(body, length);
        // Takes whole 16-bit ids only: a body of 5 bytes yields two ids and the last byte is
        // ignored.
        while (ids.remaining() >= 2) {
            const u16 id = ids.u16();
            diag_printf_info(kTraceModule, "cas_on_message() - system_id%d=0x%04X\r\n",
                             static_cast<int>(session.caSystemIds.size()), id);
            session.caSystemIds.push_back(id);
        }
        return true;
    }
    return false;
}

void handleApdus(const xmsg_t &msg) {
    const u8 *apdus = msg.m_bd.m_app_apdu.m_pbApdu;
    const u16 ssnb = msg.m_bd.m_app_apdu.ssnb;
    // Kept in 64 bits so that head length plus body length cannot wrap around in the checks below.
    // A null block counts as empty.
    u64 left = apdus ? msg.m_bd.m_app_apdu.length : 0;
    while (left > 0) {
        u32 tag = 0;
        u32 bodyLength = 0;
        const u8 *body = decode_apdu(apdus, static_cast<u32>(std::min<u64>(left, 0xFFFFFFFFu)), &tag, &bodyLength);
        const u64 headLength = body ? static_cast<u64>(body - apdus) : 0;
        // A damaged APDU ends the walk, since the start of the next one cannot be known. The APDUs
        // before it have already been acted on.
        if (!body || headLength + bodyLength > left) {
            diag_printf_error(kTraceModule, "cas_on_message() - apdu error\r\n");
            return;
        }
        switch (tag) {
            case APDU_TAG_CA_PMT_REPLY:
                diag_printf_info(kTraceModule, "cas_on_message() - ca pmt reply recevied\r\n");
                break;
            case APDU_TAG_CA_INFO:
                diag_printf_info(kTraceModule, "cas_on_message() - ca_info arrived, sessnb: %d\r\n", ssnb);
                if (bodyLength % 2) diag_printf_error(kTraceModule, "cas_on_message() - apdu error\r\n");
                // storeCaInfo has released the slot's mutex by the time it returns, and
                // cas_info_arrived takes the semaphore only then. cas_init takes the semaphore
                // first and the slot mutexes inside it, so waiting for the semaphore with a slot
                // locked could deadlock.
                if (storeCaInfo(ssnb, body, bodyLength)) {
                    cas_info_arrived();
                } else {
                    diag_printf_error(kTraceModule, "cas_on_message() - not found ssnb=%d\r\n", ssnb);
                }
                break;
            default:
                diag_printf_error(kTraceModule, "cas_on_message() - unknown apdutag=0x%06X\r\n", tag);
                break;
        }
        apdus = body + bodyLength;
        left -= headLength + bodyLength;
    }
}

}  // namespace

extern "C" {

// Copies the wanted descriptors of a loop, in order, to dest. On entry *capacity is the room in
// dest; on success it becomes the number of bytes copied, which may be 0, and on failure it keeps
// its value.
int cas_GetCaDescritorFromInfo(u8 *dest, u32 *capacity, const u8 *loop, u32 loopLength) {
    diag_printf_info(kTraceModule, "cas_GetCaDescritorFromInfo() - entry.\r\n");
    if (!dest || !capacity || !loop || loopLength == 0 || *capacity == 0) {
        diag_printf_error(kTraceModule, "cas_GetCaDescritorFromInfo()- invalid parameters \r\n");
        return -1;
    }
    u32 copied = 0;
    // Example: a loop of 9 bytes with a 6-byte CA descriptor and a 3-byte one of another tag. The
    // first is copied, the second stepped over, offset reaches 9, and with a capacity of 10 the
    // result is 6 bytes.
    for (u32 offset = 0; offset + 2 < loopLength;) {
        const u8 tag = loop[offset];
        const u32 size = 2u + loop[offset + 1];
        // Chosen by tag alone; the CA system ids a module reported play no part.
        const bool wanted = tag == kCaDescriptor || tag == kScramblingDescriptor;
        if (wanted && offset + size <= loopLength && copied + size <= *capacity) {
            std::memcpy(dest + copied, loop + offset, size);
            copied += size;
        }
        offset += size;
    }
    if (*capacity > copied) {
        *capacity = copied;
        diag_printf_info(kTraceModule, "cas_GetCaDescritorFromInfo()- return\r\n");
        return 0;
    }
    diag_printf_error(kTraceModule, "cas_GetCaDescritorFromInfo()- failed, no enough buffer to save. \r\n");
    return -1;
}

// *apduLength is the room in apdu on entry and the APDU's size on success; a failure leaves both
// untouched.
int cas_format_ca_pmt(u8 listManagement, const u8 *section, u32 length, u8 *apdu, u32 *apduLength) {
    if (!apduLength) return -1;
    std::optional<std::vector<u8>> formatted = formatApdu(listManagement, section, length);
    if (!formatted || !apdu || formatted->size() > *apduLength) return -1;
    std::memcpy(apdu, formatted->data(), formatted->size());
    *apduLength = static_cast<u32>(formatted->size());
    return 0;
}

// Takes no lock itself, so callers that already hold the semaphore can use it.
int cas_send_ca_pmt(u8 listManagement, const u8 *apdu, u32 length) {
    diag_printf_info(kTraceModule, "cas_send_ca_pmt() - entry\r\n");
    const size_t position = apdu ? listManagementPosition(apdu, length) : 0;
    if (position == 0) {
        diag_printf_error(kTraceModule, "cas_send_ca_pmt()- invalid parameters \r\n");
        return -1;
    }
    // A copy carries the list management, so the caller's APDU (the kept copy) stays as it is.
    std::vector<u8> scratch(apdu, apdu + length);
    scratch[position] = listManagement;
    const int sent = sas_send_pid_ca_pmt(scratch.data(), length);
    diag_printf_info(kTraceModule, "cas_send_ca_pmt() - return\r\n");
    return sent == 0 ? 0 : -1;
}

int cas_send_program_pmt(const u8 *section, i32 length) {
    diag_printf_info(kTraceModule, "cas_send_program_pmt() - entry\r\n");
    if (!section || length <= 0) return -1;
    diag_printf_bytes_speclev(kTraceModule, KS_TRACE_INFO, section, static_cast<u32>(length),
                              "cas_send_program_pmt() - pmt:");
    const size_t size = static_cast<size_t>(length);
    // A section too short for a program number gets 0 here and is then refused by formatApdu.
    const u16 programNumber = size > 4 ? static_cast<u16>((section[3] << 8) | section[4]) : 0;
    const ServiceKey service{PSISI_GetCurOrgNetId(), PSISI_GetCurTsId(), programNumber};

    // Held from the comparison until the new state is stored, so no other sender or reset can come
    // between choosing the list management and recording the service it was chosen for.
    zeb::SemLock lock(casLock());
    const u8 listManagement =
        g_cas.lastService == service ? CAS_LIST_MANAGEMENT_UPDATE : CAS_LIST_MANAGEMENT_ONLY;
    const std::optional<std::vector<u8>> apdu = formatApdu(listManagement, section, size);
    if (!apdu) {
        diag_printf_error(kTraceModule, "cas_send_program_pmt() - get ca pmt failure.\r\n");
        return -1;
    }
    if (apdu->size() > g_cas.lastCaPmt.size() || sendLocked(listManagement, apdu->data(), apdu->size()) != 0) {
        diag_printf_error(kTraceModule, "cas_send_program_pmt() - send ca pmt failure.\r\n");
        return -1;
    }
    // Recorded only after a successful send. After a failure the previous CA PMT and service
    // remain, so a retry for a new service still goes out as "only" and not as "update".
    std::copy(apdu->begin(), apdu->end(), g_cas.lastCaPmt.begin());
    g_cas.lastCaPmtLength = apdu->size();
    g_cas.lastService = service;
    diag_printf_info(kTraceModule, "cas_send_program_pmt() - return\r\n");
    return 0;
}

// Makes the next PMT go out as "only" even if the service has not changed.
void cas_reset_list_management(void) {
    zeb::SemLock lock(casLock());
    g_cas.lastService.reset();
}

void cas_info_arrived(void) {
    zeb::SemLock lock(casLock());
    // A module tells its CA systems when its session opens, before any service played: with no CA
    // PMT kept yet there is nothing to hand over, and nothing failed.
    if (g_cas.lastCaPmtLength == 0) return;
    // The kept APDU may carry "update" from its last send. For a module that has just reported its
    // CA systems it goes out as "only", set in the copy made by cas_send_ca_pmt.
    if (sendLocked(CAS_LIST_MANAGEMENT_ONLY, g_cas.lastCaPmt.data(), g_cas.lastCaPmtLength) != 0) {
        diag_printf_error(kTraceModule, "cas_info_arrived() - send capmt failure, size = %d\r\n",
                          static_cast<int>(g_cas.lastCaPmtLength));
    } else {
        diag_printf_info(kTraceModule, "cas_info_arrived() - send capmt after cainfo arrived successfully!\r\n");
    }
}

// Frees every session slot but leaves the kept CA PMT and its service as they are.
int cas_init(void) {
    zeb::SemLock lock(casLock());
    for (cas_sess_t &session : s_stCasSess) {
        std::lock_guard<std::mutex> guard(session.lock);
        session.inUse = false;
        session.caInfoReceived = false;
        session.caSystemIds.clear();
    }
    return 0;
}

// Entry point for session messages; msg must not be null. It returns 0 for every message,
// including unknown types and damaged APDUs, which are only logged.
int cas_on_message(const xmsg_t *msg) {
    CI_ASSERT(msg != nullptr);
    diag_printf_info(kTraceModule, "cas_on_message() - entry,pXmsg=0x%08X\r\n",
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(msg)));
    diag_printf_info(kTraceModule, "cas_on_message() - %s(0x%02X) received\r\n", getxmsgname(msg->type), msg->type);
    switch (msg->type) {
        case APP_OPEN_SS_REQ:
            openSession(*msg);
            break;
        case APP_SS_OPENED:
            diag_printf_info(kTraceModule, "cas_on_message() - APP_SS_OPENED received\r\n");
            diag_printf_info(kTraceModule, "cas_on_message() - send ca info enquiry, ssnb: %d\r\n",
                             msg->m_bd.session.ssnb);
            // The enquiry has no body. The module's reply comes back as an APP_APDU message and
            // leads through handleApdus to cas_info_arrived.
            send_app_apdu_to_proxy(msg->m_bd.session.ssnb, APDU_TAG_CA_INFO_ENQ, nullptr, 0);
            break;
        case APP_SS_BROKEN:
            breakSession(msg->m_bd.session.ssnb);
            break;
        case APP_APDU:
            handleApdus(*msg);
            break;
        default:
            diag_printf_error(kTraceModule, "cas_on_message() - unkown mess type=0x%02X\r\n", msg->type);
            break;
    }
    diag_printf_info(kTraceModule, "cas_on_message() - return\r\n");
    return 0;
}

}  // extern "C"
