/*
 * Stores a service as one row of the service table, keyed by transport stream, original network
 * and service id. EPG_SaveServiceInfo looks the key up inside a write transaction, then inserts a
 * new row, rewrites one whose version differs, or leaves it alone. writeRow turns the record into
 * column texts for both kinds of write. The EPG's write lock is held from before the database is
 * opened until after it is closed.
 */
#include <sqlite3.h>

#include <algorithm>
#include <string>

#include "epg.h"
#include "epg_db.h"
#include "epg_internal.h"
#include "epg_text.h"
#include "ks_trace.h"

namespace zeb::epg {

namespace {

constexpr u32 kTrace = EPG_TRACE_MODULE;
constexpr char kTable[] = "sdt_main_table";
// Equals the 254 bytes that epg_query.cpp copies from these columns, so a stored name is read back
// uncut.
constexpr size_t kNameLimit = 254;

// A name field of the service record, by its length byte and never past the field.
std::string nameOf(const char *field, u8 length) {
    // A length byte of 255 counts as 254 before the field size caps it.
    const size_t n = std::min<size_t>(length == 255 ? 254 : length, SERVICE_NAME_MAX);
    return storedText(reinterpret_cast<const u8 *>(field), n, kNameLimit);
}

u8 numberOf(const char *text) {
    unsigned value = 0;
    for (; text && *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<unsigned>(*text - '0');
    return static_cast<u8>(value);
}

// The 14 columns of a row; the two version columns as given.
int writeRow(sqlite3 *db, const service_info_t &s, int version, const char *scheduleVersion, const char *pfVersion,
             bool update) {
    // These strings must live until the write returns, because the row holds only pointers into
    // them.
    const std::string tsid = std::to_string(s.m_stService.m_dwTsId);
    const std::string onid = std::to_string(s.m_stService.m_dwNetId);
    const std::string sid = std::to_string(s.m_stService.m_dwServiceId);
    // Cut to eight bits, so 259 is stored as "3"; EPG_SaveServiceInfo compares versions in the
    // same way.
    const std::string versionText = std::to_string(static_cast<u8>(version));
    // Bit 1 is the schedule flag and bit 0 the present/following flag: a value of 2 gives "1" and
    // "0".
    const std::string scheduleFlag = std::to_string((s.m_bSdtEitFlags >> 1) & 1);
    const std::string pfFlag = std::to_string(s.m_bSdtEitFlags & 1);
    const std::string provider = nameOf(s.m_pbProNetName, s.m_bPrvdNameLen);
    const std::string name = nameOf(s.m_pbServiceName, s.m_bSerNameLen);
    const std::string lcn = std::to_string(s.m_dwLcn);
    // Bits 1 to 3 hold the running status and bit 0 the CA mode: 0x09 gives "4" and "1".
    const std::string running = std::to_string((s.m_bSdtStatus >> 1) & 7);
    const std::string freeCa = std::to_string(s.m_bSdtStatus & 1);
    const DB_ColumnValue_t row[14] = {
        {"column_number", "0"},
        {"version_number", versionText.c_str()},
        {"tansport_stream_id", tsid.c_str()},
        {"original_network_id", onid.c_str()},
        {"service_id", sid.c_str()},
        {"EIT_schedule_flag", scheduleFlag.c_str()},
        {"EIT_present_following_flag", pfFlag.c_str()},
        {"service_provider_name", provider.c_str()},
        {"service_name", name.c_str()},
        {"service_lcn", lcn.c_str()},
        {"service_schedule_version", scheduleVersion},
        {"service_pf_version", pfVersion},
        {"running_status", running.c_str()},
        {"free_CA_mode", freeCa.c_str()},
    };
    if (!update) return DB_Insert(db, kTable, row, 14);
    const DB_ColumnValue_t key[3] = {
        {"tansport_stream_id", tsid.c_str()}, {"original_network_id", onid.c_str()}, {"service_id", sid.c_str()}};
    return DB_Update(db, kTable, key, 3, row, 14);
}

}  // namespace

}  // namespace zeb::epg

using namespace zeb::epg;

extern "C" {

int EPG_SaveServiceInfo(const service_info_t *service, int version) {
    if (!initialised() || !service) return -1;
    const std::string tsid = std::to_string(service->m_stService.m_dwTsId);
    const std::string onid = std::to_string(service->m_stService.m_dwNetId);
    const std::string sid = std::to_string(service->m_stService.m_dwServiceId);
    const DB_ColumnValue_t key[3] = {
        {"tansport_stream_id", tsid.c_str()}, {"original_network_id", onid.c_str()}, {"service_id", sid.c_str()}};

    std::lock_guard<std::mutex> writing(writeLock());
    sqlite3 *db = nullptr;
    int rc = DB_Open(DB_FILE_NAME, &db);
    // The select and the write are one transaction: two savers of a new service write one row.
    if (rc == 0) rc = sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
    if (rc != 0) {
        diag_printf_error(kTrace, "EPG_SaveServiceInfo()- database not open (%d). \r\n", rc);
        // Also reached when the open worked but BEGIN failed, so the handle may be open; SQLite
        // ignores a null one.
        sqlite3_close_v2(db);
        return rc;
    }
    char **result = nullptr;
    int rows = 0;
    int columns = 0;
    const int selected = DB_Select(db, kTable, key, 3, &result, &rows, &columns);
    int answer = 0;
    if (selected == 0 && rows > 0) {
        const u8 stored = numberOf(DB_GetResultValue(result, rows, columns, 0, "version_number"));
        // An equal version writes nothing, even if other fields of the record have changed.
        if (stored != static_cast<u8>(version)) {
            // An update writes all the columns, so the stored EIT versions are read here and
            // handed back, or they would be lost.
            const char *schedule = DB_GetResultValue(result, rows, columns, 0, "service_schedule_version");
            const char *pf = DB_GetResultValue(result, rows, columns, 0, "service_pf_version");
            answer = writeRow(db, *service, version, schedule ? schedule : "0", pf ? pf : "0", true);
        }
    } else if (writeRow(db, *service, version, "0", "0", false) != 0) {
        diag_printf_error(kTrace, "EPG_SaveServiceInfo()- service 0x%x not stored. \r\n",
                          service->m_stService.m_dwServiceId);
    }
    // Not earlier: the two version texts may point into this result while writeRow uses them.
    DB_FreeTable(result);
    if (sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // A failed commit can leave the transaction open, so it is ended before the close.
        sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
    return answer;
}

}  // extern "C"
