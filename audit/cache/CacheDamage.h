// What makes the cache file damage: the answers of SQLite that say its
// contents are no usable database, a header that forbids writing, rows that
// the repair of an older version's tables cannot copy, and a file
// emptied before SQLite opens it (a new cache is named "cache.db" only once
// it holds its tables, so an empty one was emptied after it held them: by a
// program, a failing disk or file system, or a power cut on a file system
// that did not keep what it was told to write).
// Damage is set aside and a new cache made (CacheRepair.cpp); everything else
// that goes wrong (a lock held by another process, a folder that refuses
// access, an I/O error, a full disk) is answered as an error and the file
// stays where it is, because another process may be writing into it.
#pragma once

#include <sqlite3.h>

#include <string>

#include "core/UniString.h"

class clsPluginVars;
class XCacheTrace;

// Whether an answer of SQLite on the connection (may be null) says that the
// file is no usable database: not a database, corrupt, or of a format this
// SQLite does not know (a schema format number beyond its own, which it
// answers as a plain error with the text "unsupported file format").
bool IsCacheDamageAnswer(sqlite3* db, int code);

// Whether an answer of SQLite to the repair of an existing cache (an older
// version's tables rebuilt with their rows, columns and indexes added) says
// that the file's content refused it: damage as above, or a constraint that
// its rows break (a damaged page that gives one row ID twice, which a table
// whose row IDs are never given twice does not take). A full disk, a lock or
// an I/O error is no such answer.
bool IsCacheRepairRefusal(sqlite3* db, int code);

// Whether the file at `path` has no bytes while no other connection uses it:
// SQLite would take it for a new database and delete a write-ahead log
// beside it. Looked at through SQLite's own file layer, whose locks every
// connection to the cache takes, before any connection opens it. A file in
// use, or one that cannot be looked at, is left to SQLite.
bool CacheFileIsEmptied(const std::string& path);

// Whether the open connection can only read the cache although the system
// lets it write the file: the file's header forbids writing (a write version
// this SQLite does not know), and every capture would fail.
bool CacheHeaderForbidsWriting(sqlite3* db, const std::string& path);

// An emptied cache file is moved aside with every file beside it (its log
// among them, never deleted), an Error line says so, and the notice for the
// next StartupFile says that cached entries may have been lost. Answers an
// error text, empty when a new cache may be made.
UniString SetEmptiedCacheAside(clsPluginVars& vars, XCacheTrace& trace);
