#pragma once

#include <libpq-fe.h>

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <memory>
#include <vector>

// The few libpq calls the team store makes: every value goes as a parameter
// of the statement, never into its text.
namespace Pg {

struct CloseConnection {
  void operator()(PGconn* c) const { PQfinish(c); }
};
using Connection = std::unique_ptr<PGconn, CloseConnection>;
struct ClearResult {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

// Whether a statement ran (with or without rows).
inline bool ok(const Result& r) {
  const ExecStatusType s = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}
// The five characters of the server's error code ("42501": not permitted); empty without one.
inline QByteArray stateOf(const Result& r) {
  const char* s = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
  return s ? QByteArray(s) : QByteArray();
}
// The server's or libpq's one-line reason.
inline QString errorOf(PGconn* c, const Result& r) {
  const char* primary = r ? PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  return QString::fromUtf8(primary ? primary : PQerrorMessage(c)).trimmed();
}

// The parameters of one statement: texts, or bytes sent as they are (bytea).
class Params {
 public:
  Params& text(const QByteArray& utf8) { return add(utf8, 0); }
  Params& text(const QString& s) { return add(s.toUtf8(), 0); }
  Params& number(qint64 n) { return add(QByteArray::number(n), 0); }
  Params& boolean(bool b) { return add(b ? QByteArray("t") : QByteArray("f"), 0); }
  Params& bytes(const QByteArray& b) { return add(b, 1); }
  Params& null() {
    m_values.emplace_back();
    m_formats.push_back(0);
    m_null.push_back(true);
    return *this;
  }

  // Runs `sql` ($1, $2, ... for the parameters); with `binary`, the values of
  // the rows come as bytes (bytea as is, integers big-endian).
  Result exec(PGconn* c, const char* sql, bool binary = false) const {
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (std::size_t i = 0; i < m_values.size(); ++i) {
      values.push_back(m_null[i] ? nullptr : m_values[i].constData());
      lengths.push_back(static_cast<int>(m_values[i].size()));
    }
    return Result(PQexecParams(c, sql, static_cast<int>(values.size()), nullptr, values.data(),
                               lengths.data(), m_formats.data(), binary ? 1 : 0));
  }

 private:
  Params& add(QByteArray v, int format) {
    m_values.push_back(std::move(v));
    m_formats.push_back(format);
    m_null.push_back(false);
    return *this;
  }
  std::vector<QByteArray> m_values;
  std::vector<int> m_formats;
  std::vector<bool> m_null;
};

// A statement without parameters.
inline Result exec(PGconn* c, const char* sql) {
  return Params().exec(c, sql);
}

// A value of a row in text form.
inline QByteArray text(const Result& r, int row, int column) {
  return QByteArray(PQgetvalue(r.get(), row, column), PQgetlength(r.get(), row, column));
}
inline qint64 number(const Result& r, int row, int column) {
  return text(r, row, column).toLongLong();
}
// A bigint of a row in binary form.
inline qint64 binaryNumber(const Result& r, int row, int column) {
  if (PQgetlength(r.get(), row, column) != 8) return -1;
  return qFromBigEndian<qint64>(PQgetvalue(r.get(), row, column));
}
// A boolean of a row in binary form.
inline bool binaryBoolean(const Result& r, int row, int column) {
  return PQgetlength(r.get(), row, column) == 1 && *PQgetvalue(r.get(), row, column) != 0;
}

}  // namespace Pg
