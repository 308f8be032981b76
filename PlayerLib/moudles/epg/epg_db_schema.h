#pragma once
// The schema of the programme database as data: the thirteen tables in creation order with their
// column descriptions. Statements take table and column names only from here.

#include <array>

#include "epg_db.h"

namespace zeb::epgdb {

struct TableSchema {
    const char *name;
    const DB_ColumnDesc_t *columns;
    int count;
};

extern const std::array<TableSchema, 13> kTables;

// The table of that exact name, or nullptr.
const TableSchema *findTable(const char *name);
bool hasColumn(const TableSchema &table, const char *column);

}  // namespace zeb::epgdb

namespace zeb::epgdb {

// What the start found in the database file.
enum class FileCheck {
    Sound,     // a sound database, or no file yet
    Replaced,  // not a database, or a corrupt one: the file and its journals were removed
    Busy,      // held locked by another connection beyond the busy time-out: left alone
    Failed,    // could not be read for another reason (the directory, an I/O error): left alone
};

// Checks "SolvaneTVTS.db" with a quick check; waits at most the busy time-out.
FileCheck checkDatabaseFile();

}  // namespace zeb::epgdb
