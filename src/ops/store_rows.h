// Rows of the record store's tables read and written through prepared statements; every value
// read back is checked, since another program, a person or a damaged disk may have written it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "ops/nv_record_store.h"

namespace nvrecord {

// One prepared statement, finalized however its user leaves.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(m_stmt);
      m_stmt = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(m_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool Ready() const { return m_stmt != nullptr; }
  sqlite3_stmt* Get() const { return m_stmt; }
  bool Bind(int index, std::int64_t value) {
    return sqlite3_bind_int64(m_stmt, index, value) == SQLITE_OK;
  }
  bool Bind(int index, const std::string& text) {
    return sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
  }
  // Runs a statement that returns no rows.
  bool Run() { return sqlite3_step(m_stmt) == SQLITE_DONE; }

 private:
  sqlite3_stmt* m_stmt = nullptr;
};

// Column `column` of the current row as an integer in [low, high]; false for anything else (a
// text, a blob, a null, a number out of range).
inline bool ReadInteger(sqlite3_stmt* stmt, int column, std::int64_t low, std::int64_t high,
                        std::int64_t& value) {
  if (sqlite3_column_type(stmt, column) != SQLITE_INTEGER) return false;
  value = sqlite3_column_int64(stmt, column);
  return value >= low && value <= high;
}

// Column `column` as a text of at most `bound` printable characters; false for anything else.
inline bool ReadText(sqlite3_stmt* stmt, int column, std::size_t bound, std::string& text) {
  if (sqlite3_column_type(stmt, column) != SQLITE_TEXT) return false;
  const unsigned char* data = sqlite3_column_text(stmt, column);
  const int length = sqlite3_column_bytes(stmt, column);
  if (data == nullptr || length < 0 || static_cast<std::size_t>(length) > bound) return false;
  text.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
  return IsCleanField(text, bound);
}

}  // namespace nvrecord
