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
