#pragma once
// The programme database "SolvaneTVTS.db": thirteen tables of TEXT columns (SI networks, services,
// present/following and schedule events, the built-in genre table) and the functions every part of
// the EPG reads and writes them with.
//
// Results: 0 on success, -1 for a missing argument, otherwise an SQLite result code. Functions that
// take a handle work on that connection; the others open "SolvaneTVTS.db", do their one job and close
// it again. A connection belongs to one thread for one operation.
//
// Values are always handed to SQLite as bound parameters, never written into the statement; table
// and column names must be those of the schema below (anything else is refused with SQLITE_ERROR).
// The *Ex functions take SQL fragments (column lists, value lists, conditions, assignments) written
// by the program itself; they run exactly one statement and must never be given outside text.
// A statement is at most 8191 characters, a column list 4095, a create statement 6143 and the file
// path 255; longer ones are refused with SQLITE_TOOBIG (SQLITE_CANTOPEN for the path). A busy
// database is waited for up to DB_BUSY_TIMEOUT_MS, then SQLITE_BUSY is returned.

#include <stddef.h>

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sqlite3 sqlite3;

#define DB_FILE_NAME "SolvaneTVTS.db"
#define DB_BUSY_TIMEOUT_MS 2000

typedef struct {
    const char *name;
    const char *type;
} DB_ColumnDesc_t;

typedef struct {
    const char *column;
    const char *value;
} DB_ColumnValue_t;

typedef struct {
    u8 content_nibble_level_1;
    u8 content_nibble_level_2;
    u8 user_nibble_1;
    u8 user_nibble_2;
    const char *ISO_639_language_code;
    const char *content_nibble_description;
} DB_ContentNibbleRow_t;

#define DB_CONTENT_NIBBLE_ROWS 85

// Column descriptions of the table kinds, in column order; every type is "TEXT".
extern const DB_ColumnDesc_t nit_struct[5];
extern const DB_ColumnDesc_t sdt_struct[18];
extern const DB_ColumnDesc_t eit_struct[10];
extern const DB_ColumnDesc_t eit_content_struct[11];
extern const DB_ColumnDesc_t eit_component_struct[12];
extern const DB_ColumnDesc_t eit_short_event_struct[10];
extern const DB_ColumnDesc_t eit_extended_event_struct[11];
extern const DB_ColumnDesc_t content_table_struct[7];
// The built-in genres: 75 English rows, then 10 German ones.
extern const DB_ContentNibbleRow_t content_nibble_table[DB_CONTENT_NIBBLE_ROWS];

// Keeps the pointer (not a copy) to the directory, trailing separator included; NULL is ignored.
// Until it is set no database can be opened.
int DB_SetDatabaseFilePath(const char *directory);
int DB_Open(const char *fileName, sqlite3 **db);
int DB_Close(sqlite3 *db);

int DB_CreatTable(sqlite3 *db, const char *table, const char *columnList);
int DB_CreatTableEx(sqlite3 *db, const char *table, const DB_ColumnDesc_t *columns, int count);
int DB_CreateNitTable(void);
int DB_CreateSdtTable(void);
int DB_CreateEitPfTable(void);
int DB_CreateEitScheduleTable(void);
int DB_CreateEitPfTableEx(sqlite3 *db);
int DB_CreateEitScheduleTableEx(sqlite3 *db);
int DB_CreateNitTableEx(sqlite3 *db);
int DB_CreateSdtTableEx(sqlite3 *db);
int DB_CreateContentNibbleDscrTableEx(sqlite3 *db);
int DB_CreateEitTable(void);
int DB_CreateContentNibbleDscrTable(void);
int DB_InitContentNibbleDscrTable(void);
int DB_InitContentNibbleDscrTableEx(sqlite3 *db);
int DB_CheckIfContentNibbleDscrTableEmptyEx(sqlite3 *db);

// Row count of a table of the schema (or "sqlite_master"); -1 when no count could be read, and the
// SQLite code when the query fails (a name outside the schema gives SQLITE_ERROR).
int DB_GetCount(sqlite3 *db, const char *table);
int DB_GetTableCount(sqlite3 *db);

int DB_Insert(sqlite3 *db, const char *table, const DB_ColumnValue_t *values, int count);
int DB_InsertEx(sqlite3 *db, const char *table, const char *columnList, const char *valueList);
int DB_InsertIntoDefaultDB(const char *table, const DB_ColumnValue_t *values, int count);
int DB_InsertIntoDefaultDBEx(const char *table, const char *columnList, const char *valueList);

// A first pair whose column or value is "*" means every row.
int DB_Delete(sqlite3 *db, const char *table, const DB_ColumnValue_t *conditions, int count);
// A NULL condition means every row.
int DB_DeleteEx(sqlite3 *db, const char *table, const char *condition);
int DB_DeleteDefaultDB(const char *table, const DB_ColumnValue_t *conditions, int count);
int DB_DeleteDefaultDBEx(const char *table, const char *condition);

int DB_Update(sqlite3 *db, const char *table, const DB_ColumnValue_t *conditions, int conditionCount,
              const DB_ColumnValue_t *assignments, int assignmentCount);
int DB_UpdateEx(sqlite3 *db, const char *table, const char *condition, const char *assignment);
int DB_UpdateDefaultDB(const char *table, const DB_ColumnValue_t *conditions, int conditionCount,
                       const DB_ColumnValue_t *assignments, int assignmentCount);
int DB_UpdateDefaultDBEx(const char *table, const char *condition, const char *assignment);

// Results have the sqlite3_get_table layout: the column names, then rows × columns values, NULL for
// an SQL NULL; free them with DB_FreeTable. Equality on every pair (a first pair "*" means every
// row); the Like forms match rows whose columns contain the values anywhere, '%' and '_' in a value
// acting as wildcards.
int DB_Select(sqlite3 *db, const char *table, const DB_ColumnValue_t *conditions, int count, char ***result,
              int *rows, int *columns);
int DB_SelectLike(sqlite3 *db, const char *table, const DB_ColumnValue_t *conditions, int count, char ***result,
                  int *rows, int *columns);
int DB_SelectEx(sqlite3 *db, const char *table, const char *condition, char ***result, int *rows, int *columns);
int DB_SelectDefaultDB(const char *table, const DB_ColumnValue_t *conditions, int count, char ***result, int *rows,
                       int *columns);
int DB_SelectDefaultDBLike(const char *table, const DB_ColumnValue_t *conditions, int count, char ***result,
                           int *rows, int *columns);
int DB_SelectDefaultDBEx(const char *table, const char *condition, char ***result, int *rows, int *columns);
void DB_FreeTable(char **result);

// The value of a column in row 0..rows-1 of a select result; NULL when the column or row does not
// exist or the value is SQL NULL.
const char *DB_GetResultValue(char **result, int rows, int columns, int row, const char *column);

// Copies source into destination with every single quote doubled (SQL string escaping). Returns
// destination, or NULL for a NULL argument or when the escaped text does not fit in size bytes.
char *DB_StrSort(const char *source, char *destination, size_t size);

// Creates every table and fills the genre table when it is empty; 0 or -1.
int initSqliteDB(void);

#ifdef __cplusplus
}

static_assert(sizeof(DB_ColumnDesc_t) == 16, "DB_ColumnDesc_t is two pointers");
static_assert(sizeof(DB_ColumnValue_t) == 16 && offsetof(DB_ColumnValue_t, value) == 8, "DB_ColumnValue_t layout");
static_assert(sizeof(DB_ContentNibbleRow_t) == 24 && offsetof(DB_ContentNibbleRow_t, ISO_639_language_code) == 8,
              "DB_ContentNibbleRow_t layout");
#endif
