#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// The few SQLite calls the store makes, with values bound, never spliced
// into the text of a statement.
namespace Sql {

// Damage, as opposed to a store that is busy, full or read-only.
inline bool isDamage(int rc) {
  const int primary = rc & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

// A connection, closed when it goes out of scope (after the statements
// prepared on it, which must go first).
struct CloseConnection {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;

inline QString errorOf(sqlite3* db) {
  return QString::fromUtf8(sqlite3_errmsg(db));
}

// A prepared statement, finalized when it goes out of scope. A statement that
// cannot be prepared steps to that error.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { m_prepared = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
  ~Statement() { sqlite3_finalize(m_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void bind(int i, qint64 v) { sqlite3_bind_int64(m_stmt, i, v); }
  void bind(int i, int v) { sqlite3_bind_int64(m_stmt, i, v); }
  void bind(int i, const QString& v) {
    const QByteArray utf8 = v.toUtf8();
    sqlite3_bind_text(m_stmt, i, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
  }
  // Bytes bound without a copy: `v` must stay as it is until the statement is reset.
  void bindBlob(int i, const QByteArray& v) {
    sqlite3_bind_blob(m_stmt, i, v.constData(), static_cast<int>(v.size()), SQLITE_STATIC);
  }
  void bindUtf8(int i, const QByteArray& v) {
    sqlite3_bind_text(m_stmt, i, v.constData(), static_cast<int>(v.size()), SQLITE_STATIC);
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int step() { return m_prepared == SQLITE_OK ? sqlite3_step(m_stmt) : m_prepared; }
  void reset() {
    if (!m_stmt) return;  // not prepared: step() says why
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
  }
  qint64 integer(int column) { return sqlite3_column_int64(m_stmt, column); }
  QString text(int column) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column));
  }
  // Valid until the statement steps again or is reset.
  QByteArrayView blobView(int column) {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    return QByteArrayView(p, sqlite3_column_bytes(m_stmt, column));
  }
  QByteArray blob(int column) {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    return QByteArray(p, sqlite3_column_bytes(m_stmt, column));
  }

 private:
  sqlite3_stmt* m_stmt = nullptr;
  int m_prepared = SQLITE_OK;
};

// The single integer a query gives, or none when it fails.
inline std::optional<qint64> integer(sqlite3* db, const char* sql) {
  Statement s(db, sql);
  if (s.step() != SQLITE_ROW) return std::nullopt;
  return s.integer(0);
}

inline bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}
inline bool exec(sqlite3* db, const QString& sql) {
  return exec(db, sql.toUtf8().constData());
}

}  // namespace Sql
