// Error answers of the host's SQL: a host error code and a short description.
#pragma once

#include <string>

namespace zqvhost {

// Host error codes that the SQL answers with.
enum enumSqlErrorCode : int {
  kSqlOk = 0,
  kSqlErrMemory = 2,             // out of memory
  kSqlErrInvalid = 5,            // the statement is malformed
  kSqlErrReadOnly = 6,           // the file cannot be written
  kSqlErrDiskFull = 809,         // "Disk/volume is full"
  kSqlErrNameInvalid = 11,       // a table or field name the file does not take
  kSqlErrNameExists = 12,        // a table or field of that name exists
  kSqlErrInUse = 13,             // the file is locked by another connection
  kSqlErrFileMissing = 100,      // no open file of that name
  kSqlErrFieldMissing = 102,     // unknown column
  kSqlErrTableMissing = 106,     // unknown table occurrence
  kSqlErrCannotModify = 201,     // calculation, summary or system field written
  kSqlErrBadValue = 408,         // a value that the field's type cannot take
  kSqlErrNotImplemented = 1223,  // a statement outside the dialect, or no file SQL
};

struct stcSqlError {
  int code = kSqlOk;
  std::string message;

  bool Failed() const { return code != kSqlOk; }
  static stcSqlError Ok() { return stcSqlError(); }
  static stcSqlError Make(int code, std::string message) {
    stcSqlError e;
    e.code = code;
    e.message = std::move(message);
    return e;
  }
};

}  // namespace zqvhost
