#include "store/TeamDeckStore.h"

#include <QRegularExpression>
#include <QUrl>

#include "store/StoreFile.h"
#include "store/TrigramTokenizer.h"

namespace {

// The tables, made under a lock of their own so that several programs
// starting at once against an empty database do not trip over one another.
// Rows are never changed once stored; `stored_by` is the storing transaction.
// `text` holds the deck's texts folded as the search folds them, so that the
// trigram index and LIKE see what the search would.
// Both are kept compressed with LZ4 where the server has it: every search
// takes them out of storage, and LZ4 gives them back several times faster
// than the default compression.
const char* const makeTables = R"sql(
BEGIN;
SELECT pg_advisory_xact_lock(4470307254330011);
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE TABLE IF NOT EXISTS deckscour_meta(name text PRIMARY KEY, value bigint NOT NULL);
CREATE TABLE IF NOT EXISTS deckscour_decks(
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  fingerprint bytea NOT NULL,
  reader integer NOT NULL,
  deep boolean NOT NULL,
  crc bigint NOT NULL,
  body bytea NOT NULL,
  text text NOT NULL,
  stored_by xid8 NOT NULL DEFAULT pg_current_xact_id(),
  stored_at timestamptz NOT NULL DEFAULT now(),
  UNIQUE (fingerprint, reader, deep));
CREATE INDEX IF NOT EXISTS deckscour_decks_text ON deckscour_decks USING gin (text gin_trgm_ops);
DO $$ BEGIN
  ALTER TABLE deckscour_decks ALTER COLUMN body SET COMPRESSION lz4, ALTER COLUMN text SET COMPRESSION lz4;
EXCEPTION WHEN feature_not_supported THEN NULL;
END $$;
INSERT INTO deckscour_meta VALUES('schema_version', 1)
  ON CONFLICT (name) DO UPDATE SET value = EXCLUDED.value;
COMMIT;
)sql";

// SQLSTATE of a table that is missing, and of a right the role lacks.
constexpr const char* undefinedTable = "42P01";
constexpr const char* notPermitted = "42501";

// Connects with a timeout (the URL may set another), as this program, in UTF-8.
Pg::Connection connectTo(const QString& url) {
  const QByteArray dbname = url.toUtf8();
  const QByteArray timeout = QByteArray::number(TeamDeckStore::connectTimeoutSeconds);
  const char* const keys[] = {
      "connect_timeout",           "keepalives_idle", "keepalives_interval", "keepalives_count",
      "fallback_application_name", "dbname",          "client_encoding",     nullptr};
  const char* const values[] = {timeout.constData(), "10",   "5",    "3", "deckscour-store",
                                dbname.constData(),  "UTF8", nullptr};
  Pg::Connection c(PQconnectdbParams(keys, values, 1));
  if (c && PQstatus(c.get()) == CONNECTION_OK) {
    // The server's notices ("already exists, skipping") are not for the user.
    PQsetNoticeProcessor(
        c.get(), [](void*, const char*) {}, nullptr);
    // A cache: a commit lost in a crash of the server only costs reading a deck again.
    const QByteArray settings = "SET synchronous_commit = off; SET statement_timeout = " +
                                QByteArray::number(TeamDeckStore::statementTimeoutMs);
    Pg::Result(PQexec(c.get(), settings.constData()));
  }
  return c;
}

// Why libpq gave no connection at all: it could not be loaded (it is loaded
// at the first connection), or it ran out of memory.
QString noConnection() {
  return QStringLiteral("libpq could not be loaded, or ran out of memory");
}

// The password a URL holds (percent-decoded), or empty.
QString passwordOf(const QString& url) {
  static const QRegularExpression userinfo(QStringLiteral("^[a-zA-Z]+://[^:@/?]*:([^@/?]*)@"));
  static const QRegularExpression parameter(QStringLiteral("[?&]password=([^&]*)"));
  QRegularExpressionMatch m = userinfo.match(url);
  if (!m.hasMatch()) m = parameter.match(url);
  return m.hasMatch() ? QUrl::fromPercentEncoding(m.captured(1).toUtf8()) : QString();
}

// A reason from libpq or the server, with the URL's password taken out,
// should it echo part of the URL.
QString scrubbed(QString text, const QString& url) {
  const QString password = passwordOf(url);
  if (!password.isEmpty()) {
    text.replace(password, QStringLiteral("***"));
    const QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(password));
    text.replace(encoded, QStringLiteral("***"));
  }
  return text.simplified();
}

// The pieces of a term between white space that hold a trigram, folded:
// every text the term occurs in holds each of them whole, so one LIKE per
// piece picks at least the decks the trigrams would, looking through the
// text once per piece rather than once per trigram.
std::vector<QByteArray> foldedPiecesOf(const QString& term) {
  std::vector<QByteArray> pieces;
  const QList<uint> points = term.toUcs4();
  qsizetype start = 0;
  for (qsizetype i = 0; i <= points.size(); ++i) {
    if (i < points.size() && points[i] != 0 && !breaksTrigrams(points[i])) continue;
    if (i - start >= 3) {
      const QString piece =
          QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()) + start, i - start);
      pieces.push_back(foldedIndexText(piece.toUtf8()));
    }
    start = i + 1;
  }
  return pieces;
}

// LIKE's pattern for texts holding `part` anywhere: its wildcards escaped.
QByteArray containsPattern(const QByteArray& part) {
  QByteArray p = "%";
  for (const char c : part) {
    if (c == '%' || c == '_' || c == '\\') p += '\\';
    p += c;
  }
  return p + '%';
}

// Arrays as parameters in text form, for "= ANY($1::bytea[])" and the like:
// bytes in hex, so nothing in them needs quoting.
QByteArray byteaArray(const std::vector<QByteArray>& values) {
  QByteArray array = "{";
  for (const QByteArray& v : values) {
    if (array.size() > 1) array += ',';
    array += "\"\\\\x" + v.toHex() + '"';
  }
  return array + '}';
}
QByteArray bigintArray(const std::vector<qint64>& values) {
  QByteArray array = "{";
  for (const qint64 v : values) {
    if (array.size() > 1) array += ',';
    array += QByteArray::number(v);
  }
  return array + '}';
}

// "(column LIKE $n AND ...) OR (...)": each term's pieces must all occur,
// any term will do. The patterns go into `params` from placeholder `next`
// on; only placeholders go into the statement's text.
QByteArray anyTermHolds(const std::vector<std::vector<QByteArray>>& patterns, const QByteArray& column,
                        Pg::Params& params, int next) {
  QByteArray where;
  for (const std::vector<QByteArray>& parts : patterns) {
    where += where.isEmpty() ? "(" : " OR (";
    for (std::size_t i = 0; i < parts.size(); ++i) {
      where += (i ? " AND " : "") + column + " LIKE $" + QByteArray::number(next++);
      params.text(parts[i]);
    }
    where += ')';
  }
  return where;
}

}  // namespace

QString TeamDeckStore::withoutPassword(const QString& url) {
  static const QRegularExpression userinfo(QStringLiteral("^([a-zA-Z]+://[^:@/?]*):[^@/?]*@"));
  static const QRegularExpression parameter(QStringLiteral("([?&])password=[^&]*&?"));
  QString shown = url.trimmed();
  shown.replace(userinfo, QStringLiteral("\\1@"));
  shown.replace(parameter, QStringLiteral("\\1"));
  if (shown.endsWith(QLatin1Char('?')) || shown.endsWith(QLatin1Char('&'))) shown.chop(1);
  return shown;
}

std::unique_ptr<DeckStore> TeamDeckStore::open(const QString& url, Warn warn) {
  // Only a URL: any other connection string is not shown, as no part of it is known not to be a secret.
  static const QRegularExpression scheme(QStringLiteral("^postgres(ql)?://"));
  if (!scheme.match(url).hasMatch()) {
    warn(QStringLiteral(
        "The team deck store's URL does not start with postgresql://; searching goes on without "
        "it."));
    return nullptr;
  }
  const QString shown = withoutPassword(url);
  auto without = [&](const QString& why) {
    warn(QStringLiteral("The team deck store %1 cannot be used (%2); searching goes on without it.")
             .arg(shown, scrubbed(why, url)));
    return nullptr;
  };
  Pg::Connection c = connectTo(url);
  if (!c || PQstatus(c.get()) != CONNECTION_OK)
    return without(c ? QString::fromUtf8(PQerrorMessage(c.get())) : noConnection());
  if (const char* encoding = PQparameterStatus(c.get(), "server_encoding");
      !encoding || QByteArray(encoding) != "UTF8")
    return without(QStringLiteral("its database must be in UTF-8, not %1").arg(QString::fromUtf8(encoding)));
  for (int attempt = 0;; ++attempt) {
    const Pg::Result version =
        Pg::exec(c.get(), "SELECT value FROM deckscour_meta WHERE name='schema_version'");
    const bool missing = !Pg::ok(version) && Pg::stateOf(version) == undefinedTable;
    if (!Pg::ok(version) && !missing) return without(Pg::errorOf(c.get(), version));
    const qint64 found = missing || PQntuples(version.get()) == 0 ? 0 : Pg::number(version, 0, 0);
    if (found == schemaVersion) break;
    if (found > schemaVersion)
      return without(QStringLiteral("its tables are of a newer version, %1, than this program's, %2")
                         .arg(found)
                         .arg(schemaVersion));
    if (attempt > 0) return without(QStringLiteral("its tables could not be made"));
    // Missing or older: made or upgraded, where the role may.
    const Pg::Result made(PQexec(c.get(), makeTables));
    if (Pg::ok(made)) continue;
    const QString why = Pg::errorOf(c.get(), made);
    Pg::exec(c.get(), "ROLLBACK");
    if (Pg::stateOf(made) == notPermitted)
      return without(
          QStringLiteral("its tables are %1 and this role may not make them: %2; run deckscour-find "
                         "--store-url once with a role that owns the database")
              .arg(missing ? QStringLiteral("missing") : QStringLiteral("of an older version"), why));
    return without(why);
  }
  const Pg::Result mayInsert = Pg::exec(c.get(), "SELECT has_table_privilege('deckscour_decks', 'INSERT')");
  const bool mayWrite = Pg::ok(mayInsert) && Pg::text(mayInsert, 0, 0) == "t";
  return std::unique_ptr<DeckStore>(new TeamDeckStore(url, std::move(warn), std::move(c), mayWrite));
}

TeamDeckStore::TeamDeckStore(QString url, Warn warn, Pg::Connection first, bool mayWrite)
    : m_url(std::move(url)), m_shown(withoutPassword(m_url)), m_warn(std::move(warn)) {
  m_writing = mayWrite;
  m_idle.push_back(std::move(first));
}

TeamDeckStore::~TeamDeckStore() {
  finishPicking();  // it uses the pool
}

void TeamDeckStore::finishPicking() {
  if (m_picking.valid()) m_picking.wait();
}

bool TeamDeckStore::writing() const {
  return m_writing && !m_broken;
}

Pg::Connection TeamDeckStore::take() {
  if (m_broken) return nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_idle.empty()) {
      Pg::Connection c = std::move(m_idle.back());
      m_idle.pop_back();
      return c;
    }
  }
  Pg::Connection c = connectTo(m_url);
  if (!c || PQstatus(c.get()) != CONNECTION_OK) {
    giveUp(c.get(), nullptr);
    return nullptr;
  }
  return c;
}

void TeamDeckStore::giveBack(Pg::Connection c) {
  // A connection a statement left broken or inside a transaction is not used again.
  if (!c || PQstatus(c.get()) != CONNECTION_OK || PQtransactionStatus(c.get()) != PQTRANS_IDLE) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_idle.push_back(std::move(c));
}

void TeamDeckStore::warnOnce(const QString& text) {
  if (m_warned.exchange(true)) return;
  m_warn(text);
}

void TeamDeckStore::giveUp(PGconn* c, const Pg::Result& r) {
  if (m_broken.exchange(true)) return;
  const QString why = c ? Pg::errorOf(c, r) : noConnection();
  warnOnce(QStringLiteral("The team deck store %1 failed (%2); searching goes on without it.")
               .arg(m_shown, scrubbed(why, m_url)));
}

qint64 TeamDeckStore::idOf(const QString&, const FileStamp&, int readerVersion, bool deep,
                           const QByteArray& fingerprint) {
  if (fingerprint.isEmpty()) return 0;
  const std::vector<Found> found = idsOf({fingerprint}, readerVersion, deep);
  return found.empty() ? 0 : found.front().id;
}

std::vector<DeckStore::Found> TeamDeckStore::idsOf(const std::vector<QByteArray>& fingerprints,
                                                   int readerVersion, bool deep) {
  std::vector<QByteArray> asked;
  for (const QByteArray& fingerprint : fingerprints)
    if (!fingerprint.isEmpty()) asked.push_back(fingerprint);
  if (asked.empty()) return std::vector<Found>(fingerprints.size());
  Pg::Connection c = take();
  if (!c) return {};
  std::vector<std::vector<QByteArray>> patterns;
  std::optional<Picked> picked;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_mostMayHold) patterns = m_patterns;
    picked = m_picked;
  }
  Pg::Params params;
  params.text(byteaArray(asked)).number(readerVersion).boolean(deep);
  QByteArray mayHold = "true";
  QByteArray folded;
  if (picked) {
    // Picked by the index: a deck it did not see, stored since it looked, may hold them.
    mayHold = "NOT pg_visible_in_snapshot(d.stored_by, $4::pg_snapshot)";
    params.text(picked->snapshot);
  } else if (!patterns.empty()) {
    // Whether a deck may hold one of the terms: its text holds every piece
    // of one, looked at once it is taken out of storage (each LIKE on the
    // column itself would take it out again). Only placeholders go into the
    // statement's text; the patterns are its parameters.
    mayHold = anyTermHolds(patterns, "folded.text", params, 4);
    folded = ", LATERAL (SELECT d.text || '' AS text OFFSET 0) folded";
  }
  // A plain reading is preferred: its body is the smaller.
  const QByteArray sql =
      "SELECT DISTINCT ON (d.fingerprint) d.fingerprint, d.id, octet_length(d.body)::bigint, " + mayHold +
      " FROM deckscour_decks d" + folded +
      " WHERE d.fingerprint = ANY($1::bytea[]) AND d.reader = $2 AND (d.deep OR NOT $3) "
      "ORDER BY d.fingerprint, d.deep";
  const Pg::Result r = params.exec(c.get(), sql.constData(), /*binary*/ true);
  if (!Pg::ok(r)) {
    giveUp(c.get(), r);
    return {};
  }
  giveBack(std::move(c));
  QHash<QByteArray, Found> byFingerprint;
  for (int row = 0; row < PQntuples(r.get()); ++row) {
    const qint64 id = Pg::binaryNumber(r, row, 1);
    const bool may = Pg::binaryBoolean(r, row, 3) || (picked && picked->ids.contains(id));
    byFingerprint.insert(Pg::text(r, row, 0), Found{id, Pg::binaryNumber(r, row, 2), may});
  }
  std::vector<Found> found;
  found.reserve(fingerprints.size());
  for (const QByteArray& fingerprint : fingerprints) found.push_back(byFingerprint.value(fingerprint));
  return found;
}

bool TeamDeckStore::useBody(const QString&, qint64 id, const std::function<void(QByteArrayView body)>& use) {
  bool used = false;
  useBodies({id}, [&](qint64, QByteArrayView body) {
    use(body);
    used = true;
  });
  return used;
}

void TeamDeckStore::useBodies(const std::vector<qint64>& ids,
                              const std::function<void(qint64 id, QByteArrayView body)>& use) {
  if (ids.empty()) return;
  Pg::Connection c = take();
  if (!c) return;
  const Pg::Result r =
      Pg::Params()
          .text(bigintArray(ids))
          .exec(c.get(), "SELECT id, crc, body FROM deckscour_decks WHERE id = ANY($1::bigint[])",
                /*binary*/ true);
  if (!Pg::ok(r)) {
    giveUp(c.get(), r);
    return;
  }
  giveBack(std::move(c));
  for (int row = 0; row < PQntuples(r.get()); ++row) {
    const QByteArrayView body(PQgetvalue(r.get(), row, 2), PQgetlength(r.get(), row, 2));
    // What another program stored is checked as what the disk gives back.
    if (Pg::binaryNumber(r, row, 1) == qint64(StoreFile::checksumOf(body)))
      use(Pg::binaryNumber(r, row, 0), body);
  }
}

void TeamDeckStore::keep(const QString&, const FileStamp&, int readerVersion, bool deep,
                         const QByteArray& body, const QByteArray& indexText, const QByteArray& fingerprint) {
  if (fingerprint.isEmpty() || !writing()) return;
  Pg::Connection c = take();
  if (!c) return;
  const Pg::Result r =
      Pg::Params()
          .bytes(fingerprint)
          .number(readerVersion)
          .boolean(deep)
          .number(StoreFile::checksumOf(body))
          .bytes(body)
          .text(foldedIndexText(indexText))
          .exec(c.get(),
                "INSERT INTO deckscour_decks(fingerprint, reader, deep, crc, body, text) "
                "VALUES($1, $2, $3, $4, $5, $6) ON CONFLICT (fingerprint, reader, deep) DO NOTHING");
  if (Pg::ok(r)) {
    giveBack(std::move(c));
    return;
  }
  if (PQstatus(c.get()) != CONNECTION_OK) {
    giveUp(c.get(), r);
    return;
  }
  // Full, or no longer permitted: what is stored is still served.
  m_writing = false;
  warnOnce(QStringLiteral(
               "The team deck store %1 cannot be written now (%2); this search goes on without storing.")
               .arg(m_shown, scrubbed(Pg::errorOf(c.get(), r), m_url)));
  giveBack(std::move(c));
}

std::optional<QSet<qint64>> TeamDeckStore::candidates(const QStringList& terms) {
  std::vector<std::vector<QByteArray>> patterns;
  for (const QString& term : terms) {
    std::vector<QByteArray> parts;
    for (const QByteArray& piece : foldedPiecesOf(term)) parts.push_back(containsPattern(piece));
    if (parts.empty()) {  // any deck may hold it
      patterns.clear();
      break;
    }
    patterns.push_back(std::move(parts));
  }
  finishPicking();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_patterns = patterns;
    m_picked.reset();
    m_mostMayHold = false;
  }
  // Picked beside the look-ups, which until it is in check each batch's
  // decks on their own: a term in most decks costs the pick its budget
  // and no time of the search.
  if (!patterns.empty()) m_picking = std::async(std::launch::async, [this, patterns] { pick(patterns); });
  return std::nullopt;
}

void TeamDeckStore::pick(const std::vector<std::vector<QByteArray>>& patterns) {
  Pg::Connection c = take();
  if (!c) return;
  // One moment for the pick and its snapshot, in a transaction of its own
  // so that the budget and the plan's settings end with it. The index is
  // asked even where the planner would rather read every deck: a term in
  // most of them runs into the limit, or the budget, either way.
  Pg::Result r = Pg::exec(c.get(), "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  if (Pg::ok(r)) {
    const QByteArray settings = "SET LOCAL enable_seqscan = off; SET LOCAL statement_timeout = " +
                                QByteArray::number(pickingBudgetMs);
    r = Pg::Result(PQexec(c.get(), settings.constData()));
  }
  // At most one in pickingMostOf of the decks (counted when never estimated).
  QByteArray snapshot;
  qint64 most = 0;
  if (Pg::ok(r)) {
    r = Pg::Params()
            .number(pickingMostOf)
            .exec(c.get(),
                  "SELECT pg_current_snapshot()::text, greatest(CASE WHEN c.reltuples >= 0 THEN "
                  "c.reltuples::bigint "
                  "ELSE (SELECT count(*) FROM deckscour_decks) END / $1, 256) "
                  "FROM pg_class c WHERE c.oid = 'deckscour_decks'::regclass");
    if (Pg::ok(r) && PQntuples(r.get()) == 1) {
      snapshot = Pg::text(r, 0, 0);
      most = Pg::number(r, 0, 1);
    }
  }
  QSet<qint64> ids;
  if (Pg::ok(r) && most > 0) {
    // Only placeholders go into the statement's text; the patterns are its parameters.
    Pg::Params params;
    params.number(most + 1);
    const QByteArray where = anyTermHolds(patterns, "text", params, 2);
    r = params.exec(c.get(), ("SELECT id FROM deckscour_decks WHERE " + where + " LIMIT $1").constData());
    if (Pg::ok(r))
      for (int row = 0; row < PQntuples(r.get()); ++row) ids.insert(Pg::number(r, row, 0));
  }
  // Out of its budget, or any other refusal, the batches check their decks
  // on their own; a server gone fails them as it fails the pick.
  const bool picked = Pg::ok(r) && most > 0 && ids.size() <= most;
  const Pg::Result end = Pg::exec(c.get(), Pg::ok(r) ? "COMMIT" : "ROLLBACK");
  if (!Pg::ok(end)) {
    giveUp(c.get(), Pg::ok(r) ? end : r);
    return;
  }
  giveBack(std::move(c));
  std::lock_guard<std::mutex> lock(m_mutex);
  if (picked)
    m_picked = Picked{std::move(ids), snapshot};
  else if (Pg::ok(r) && most > 0)
    m_mostMayHold = true;
}

DeckStore::Status TeamDeckStore::status() {
  Status s;
  s.file = m_shown;
  Pg::Connection c = take();
  if (!c) return s;
  const Pg::Result r = Pg::exec(c.get(),
                                "SELECT count(*), coalesce(sum(length(body)), 0), "
                                "pg_total_relation_size('deckscour_decks') FROM deckscour_decks");
  if (!Pg::ok(r)) {
    giveUp(c.get(), r);
    return s;
  }
  s.decks = Pg::number(r, 0, 0);
  s.textBytes = Pg::number(r, 0, 1);
  s.bytes = Pg::number(r, 0, 2);
  giveBack(std::move(c));
  return s;
}

int TeamDeckStore::forget(const QStringList&) {
  // Kept by what the decks are, not where: a path names nothing here, and a
  // changed file is read again anyway.
  warnOnce(QStringLiteral("The team deck store %1 keeps decks by their content, not their paths; nothing was "
                          "dropped from it.")
               .arg(m_shown));
  return 0;
}
