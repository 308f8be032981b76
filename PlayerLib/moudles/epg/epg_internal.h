#pragma once
// Inside the EPG: the table families, the EIT writer and the module's start state, shared by the
// EPG's source files, its tests and its benchmarks.

#include <mutex>
#include <vector>

#include "epg.h"
#include "epg_connection.h"
#include "epg_eit_section.h"
#include "ks_task.h"
#include "ks_types.h"

namespace zeb::epg {

// The five tables of a family in the order rows are deleted: event, short event, extended event,
// content, component.
struct Family {
    const char *event;
    const char *shortEvent;
    const char *extendedEvent;
    const char *content;
    const char *component;
};
extern const Family kPfFamily;
extern const Family kScheduleFamily;

bool initialised();

// One writer of the EPG at a time: the EPG's writers would otherwise meet at SQLite's busy
// handler, which sleeps in steps of milliseconds. Taken alone, for one write transaction.
std::mutex &writeLock();

// Sets the database up: at start a file that is not a sound database is replaced first and a
// locked one left alone. What is not done (a lock, a full disk) "epg_manage" tries again.
void setUpDatabase(bool atStart);
// Creates "epg_manage" with the given task maker and notes today as the last day seen.
u32 startManageTask(u32 (*create)(const char *name, KS_TaskFunc_t entry, u32 depth));
// Calls the pair of EPG_RegisterDateTimeChangeCallback when both halves are set.
void callDateTimeChange();

// A row of a family's event table.
struct StoredRow {
    u64 start;
    u64 duration;
    u8 version;
};

// Looks the start up among a service's rows of a family: 0 with its version_number, -2 when the
// service has rows but none at this start, -3 when it has no rows.
int EPG_GetEventDBVersion(const std::vector<StoredRow> &rows, u64 start, u8 *version);

// Works on a batch of EIT sections (whole sections, CRC included) in one write transaction, each
// section whole or not at all; then raises the change callback of every section that wrote events.
// Sections are dropped while no TOT has given the local time offset.
void EPG_ProcessEitSections(Connection &connection, const std::vector<const u8 *> &sections,
                            const std::vector<u32> &lengths);

// Waits until every section handed to EPG_SendCmd has been worked on; false after timeoutMs.
bool waitUntilIdle(int timeoutMs);

}  // namespace zeb::epg
