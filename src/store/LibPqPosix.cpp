// The libpq calls the team store makes, with libpq loaded only at the first
// of them: libpq brings the TLS, Kerberos and LDAP libraries, and loading and
// linking those took about 4 ms of every run of the command line, most of a
// search that the user's own store answers at once. Each call goes on to
// libpq's own; where libpq cannot be loaded, connecting gives no connection
// (the store then says it cannot be used), and no other call is reached.
#include <dlfcn.h>
#include <libpq-fe.h>

namespace {

// The library's name as the system's loader finds it: its ABI version.
constexpr const char* libpqName = "libpq.so.5";

struct LibPq {
  decltype(&PQconnectdbParams) connectdbParams = nullptr;
  decltype(&PQstatus) status = nullptr;
  decltype(&PQerrorMessage) errorMessage = nullptr;
  decltype(&PQfinish) finish = nullptr;
  decltype(&PQsetNoticeProcessor) setNoticeProcessor = nullptr;
  decltype(&PQparameterStatus) parameterStatus = nullptr;
  decltype(&PQtransactionStatus) transactionStatus = nullptr;
  decltype(&PQexec) exec = nullptr;
  decltype(&PQexecParams) execParams = nullptr;
  decltype(&PQresultStatus) resultStatus = nullptr;
  decltype(&PQresultErrorField) resultErrorField = nullptr;
  decltype(&PQntuples) ntuples = nullptr;
  decltype(&PQgetvalue) getvalue = nullptr;
  decltype(&PQgetlength) getlength = nullptr;
  decltype(&PQclear) clear = nullptr;
};

template <class F>
bool take(void* library, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(library, name));
  return f != nullptr;
}

// Loaded once; every pointer null when libpq, or one of its calls, is missing.
const LibPq& libpq() {
  static const LibPq loaded = [] {
    LibPq l;
    void* const library = dlopen(libpqName, RTLD_NOW | RTLD_LOCAL);
    if (!library) return l;
    const bool whole =
        take(library, "PQconnectdbParams", l.connectdbParams) && take(library, "PQstatus", l.status) &&
        take(library, "PQerrorMessage", l.errorMessage) && take(library, "PQfinish", l.finish) &&
        take(library, "PQsetNoticeProcessor", l.setNoticeProcessor) &&
        take(library, "PQparameterStatus", l.parameterStatus) &&
        take(library, "PQtransactionStatus", l.transactionStatus) && take(library, "PQexec", l.exec) &&
        take(library, "PQexecParams", l.execParams) && take(library, "PQresultStatus", l.resultStatus) &&
        take(library, "PQresultErrorField", l.resultErrorField) && take(library, "PQntuples", l.ntuples) &&
        take(library, "PQgetvalue", l.getvalue) && take(library, "PQgetlength", l.getlength) &&
        take(library, "PQclear", l.clear);
    return whole ? l : LibPq{};
  }();
  return loaded;
}

}  // namespace

// Without libpq there is no connection and no result, so the calls after
// connecting are only made on what libpq gave.
extern "C" {

PGconn* PQconnectdbParams(const char* const* keywords, const char* const* values, int expandDbname) {
  const LibPq& l = libpq();
  return l.connectdbParams ? l.connectdbParams(keywords, values, expandDbname) : nullptr;
}

ConnStatusType PQstatus(const PGconn* conn) {
  return conn ? libpq().status(conn) : CONNECTION_BAD;
}

char* PQerrorMessage(const PGconn* conn) {
  return libpq().errorMessage(conn);
}

void PQfinish(PGconn* conn) {
  if (conn) libpq().finish(conn);
}

PQnoticeProcessor PQsetNoticeProcessor(PGconn* conn, PQnoticeProcessor proc, void* arg) {
  return libpq().setNoticeProcessor(conn, proc, arg);
}

const char* PQparameterStatus(const PGconn* conn, const char* paramName) {
  return libpq().parameterStatus(conn, paramName);
}

PGTransactionStatusType PQtransactionStatus(const PGconn* conn) {
  return libpq().transactionStatus(conn);
}

PGresult* PQexec(PGconn* conn, const char* query) {
  return libpq().exec(conn, query);
}

PGresult* PQexecParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                       const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                       int resultFormat) {
  return libpq().execParams(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
                            resultFormat);
}

ExecStatusType PQresultStatus(const PGresult* res) {
  return libpq().resultStatus(res);
}

char* PQresultErrorField(const PGresult* res, int fieldcode) {
  return libpq().resultErrorField(res, fieldcode);
}

int PQntuples(const PGresult* res) {
  return libpq().ntuples(res);
}

char* PQgetvalue(const PGresult* res, int tupNum, int fieldNum) {
  return libpq().getvalue(res, tupNum, fieldNum);
}

int PQgetlength(const PGresult* res, int tupNum, int fieldNum) {
  return libpq().getlength(res, tupNum, fieldNum);
}

void PQclear(PGresult* res) {
  if (res) libpq().clear(res);
}

}  // extern "C"
