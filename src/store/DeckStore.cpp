#include "store/DeckStore.h"

#include <libdeflate.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <algorithm>

#include "base/PrivateFiles.h"
#include "base/SettingsStore.h"
#include "store/StoreSql.h"
#include "store/TrigramTokenizer.h"

namespace {

// Marks a database as this program's store ("DkSt"), so that a file of
// another program at the store's path is never taken for one.
constexpr int applicationId = 0x446B5374;

// The database's text index takes each deck's texts, folded by its tokenizer.
// Trigrams (three characters) make any substring of three or more characters
// searchable;
// detail=none keeps no positions, which makes the index much smaller and
// quicker to fill: a query then finds every deck that holds all of a term's
// trigrams, anywhere, which is all a candidate filter needs.
//
// The index keeps no copy of the texts (content=''), which would double the
// store. Such an index cannot drop one deck's entries without being given
// its text again, so a dropped deck's entries stay, stale: a deck's id is
// never given again (AUTOINCREMENT), so a stale entry names no deck and only
// costs room. The trigger counts them; once they outnumber the decks, the
// index is made anew from the bodies (reindexIfMostlyStale).
//
// Bodies have a table of their own, so that the index of kept files is read
// without reading them, and noting a deck's use rewrites a small row.
// Pages of 16 KiB hold most bodies in one or two pages rather than a chain of
// small ones, and waste little on a large one.
const char* const schema = R"sql(
CREATE TABLE IF NOT EXISTS decks(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  path TEXT NOT NULL UNIQUE,
  size INTEGER NOT NULL,
  modified INTEGER NOT NULL,
  changed INTEGER NOT NULL,
  inode INTEGER NOT NULL,
  device INTEGER NOT NULL,
  reader INTEGER NOT NULL,
  deep INTEGER NOT NULL,
  used INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS decks_by_use ON decks(used);
CREATE TABLE IF NOT EXISTS bodies(
  id INTEGER PRIMARY KEY,
  crc INTEGER NOT NULL,
  body BLOB NOT NULL);
CREATE VIRTUAL TABLE IF NOT EXISTS deck_text
  USING fts5(text, tokenize='deckscour_trigram', detail=none, content='', columnsize=0);
CREATE TABLE IF NOT EXISTS store_counts(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
INSERT OR IGNORE INTO store_counts VALUES('stale_index_entries', 0);
CREATE TRIGGER IF NOT EXISTS deck_dropped AFTER DELETE ON decks BEGIN
  DELETE FROM bodies WHERE id=old.id;
  UPDATE store_counts SET value=value+1 WHERE name='stale_index_entries';
END;
)sql";

// Large pages: most decks' bodies then fit in one page each, and a batch of
// them goes through the log and back in a fraction of the page writes.
constexpr const char* pageSize = "PRAGMA page_size=65536";

// The log is folded back into the database at about this size, whatever the
// page size of the store at hand.
constexpr qint64 checkpointLogBytes = qint64(16) << 20;
// The page cache of a reading connection. Reading walks short trees and reads
// pages mostly in order, so a few pages do: a larger cache mostly holds pages
// that are not read again, and each of its pages is memory touched for the
// first time, a page fault per 4 KB.
constexpr const char* readerCacheSize = "PRAGMA cache_size=-512";  // KiB

qint64 now() {
  return QDateTime::currentSecsSinceEpoch();
}

quint32 checksumOf(QByteArrayView body) {
  return libdeflate_crc32(0, body.constData(), static_cast<size_t>(body.size()));
}

// Only the user can enter the folder and read the file: it holds the text of
// the user's decks.
bool makeFolderPrivate(const QString& file) {
  return makePrivateFolder(QFileInfo(file).absolutePath());
}

// The tables of an empty store, and its marks; in the transaction open on `db`.
bool makeSchema(sqlite3* db) {
  return Sql::exec(db,
                   "DROP TABLE IF EXISTS decks; DROP TABLE IF EXISTS bodies; DROP TABLE IF EXISTS deck_text; "
                   "DROP TABLE IF EXISTS store_counts;") &&
         Sql::exec(db, schema) &&
         Sql::exec(db, QStringLiteral("PRAGMA application_id=%1").arg(applicationId)) &&
         Sql::exec(db, QStringLiteral("PRAGMA user_version=%1").arg(DeckStore::schemaVersion));
}

// A new store at `file` unless there is one: made whole under a name of its
// own, then linked into place, so that several processes starting at once
// never find a store half made (and take it for a damaged one). Where none
// can be made, opening the path says why.
void makeStoreFile(const QString& file) {
  if (QFileInfo::exists(file)) return;
  const QString draft = file + QStringLiteral(".new-%1-%2")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(QDateTime::currentMSecsSinceEpoch());
  if (!createPrivateFile(draft)) return;
  sqlite3* db = nullptr;
  bool made = sqlite3_open_v2(draft.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                              nullptr) == SQLITE_OK;
  registerTrigramTokenizer(db);
  made = made && Sql::exec(db, pageSize) && Sql::exec(db, "PRAGMA auto_vacuum=INCREMENTAL") &&
         Sql::exec(db, "PRAGMA journal_mode=WAL") && Sql::exec(db, "BEGIN IMMEDIATE") && makeSchema(db) &&
         Sql::exec(db, "COMMIT");
  sqlite3_close(db);
  // Another process's store, linked first, is as good as this one.
  if (made) linkIfAbsent(draft, file);
  QFile::remove(draft);
}

// Moves the store's file (and its write-ahead log) aside; the new name, or
// empty when it could not be moved.
QString moveAside(const QString& file) {
  const QString aside = file + QStringLiteral(".unusable-") +
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
  for (const char* suffix : {"-wal", "-shm"}) QFile::remove(file + QLatin1String(suffix));
  return QFile::rename(file, aside) ? aside : QString();
}

// The query that finds the decks holding every trigram of a term the index
// keeps: each trigram a quoted string (quotes doubled), joined by AND; the
// tokenizer folds each. Empty when the term has no such trigram.
QString trigramQuery(const QString& term) {
  const QList<uint> points = term.toUcs4();
  QStringList trigrams;
  for (qsizetype i = 0; i + 3 <= points.size(); ++i) {
    if (std::any_of(points.begin() + i, points.begin() + i + 3, [](uint c) { return breaksTrigrams(c); }))
      continue;
    QString t = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + i), 3);
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    t = QLatin1Char('"') + t + QLatin1Char('"');
    if (!trigrams.contains(t)) trigrams << t;
  }
  return trigrams.join(QStringLiteral(" AND "));
}

}  // namespace

qint64 DeckStore::maxBytesSetting(const SettingsStore& settings) {
  const QString key = QLatin1String(SettingsKey::DeckStoreMaxMB);
  bool ok = false;
  qint64 mb = settings.read(key).trimmed().toLongLong(&ok);
  if (!ok || mb <= 0) mb = SettingsKey::defaultOf(key).toLongLong();
  return mb * 1024 * 1024;
}

QString DeckStore::defaultFile() {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/decks.sqlite");
}

sqlite3* DeckStore::openDatabase(const QString& file, const Warn& warn) {
  if (!makeFolderPrivate(file)) {
    warn(QStringLiteral("The deck store cannot be made in %1; searching goes on without it.")
             .arg(QFileInfo(file).absolutePath()));
    return nullptr;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    makeStoreFile(file);
    sqlite3* db = nullptr;
    const QByteArray name = file.toUtf8();
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      // A read-only folder or file: what is kept can still be used.
      sqlite3_close(db);
      db = nullptr;
      rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    if (rc != SQLITE_OK) {
      warn(QStringLiteral("The deck store %1 cannot be opened (%2); searching goes on without it.")
               .arg(file, QString::fromUtf8(sqlite3_errmsg(db))));
      sqlite3_close(db);
      return nullptr;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    registerTrigramTokenizer(db);
    sqlite3_exec(db, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
    // What the file is: ours of this version, empty, or anything else.
    const std::optional<qint64> id = Sql::integer(db, "PRAGMA application_id");
    const std::optional<qint64> version = Sql::integer(db, "PRAGMA user_version");
    const std::optional<qint64> tables = Sql::integer(db, "SELECT count(*) FROM sqlite_master");
    if (id && version && tables) {
      if (*id == applicationId && *version == schemaVersion) return db;
      const bool empty = *tables == 0 && *id == 0;
      const bool older = *id == applicationId && *version < schemaVersion;
      if (empty || older) {
        // A new store, or one this version has outgrown: (re)made in place,
        // unless another process made it meanwhile.
        // (The page size of a store outgrown stays: it can only be set while the file is empty.)
        bool made = Sql::exec(db, pageSize) && Sql::exec(db, "PRAGMA auto_vacuum=INCREMENTAL") &&
                    Sql::exec(db, "BEGIN IMMEDIATE");
        if (made && Sql::integer(db, "PRAGMA application_id") == applicationId &&
            Sql::integer(db, "PRAGMA user_version") == schemaVersion)
          return Sql::exec(db, "COMMIT") ? db : (sqlite3_close(db), nullptr);
        made = made && makeSchema(db) && Sql::exec(db, "COMMIT");
        if (made) return db;
        const bool busy = sqlite3_errcode(db) == SQLITE_BUSY;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (busy) {
          warn(QStringLiteral("The deck store %1 is busy; this search goes on without it.").arg(file));
        } else {
          warn(QStringLiteral("The deck store %1 cannot be made (%2); searching goes on without it.")
                   .arg(file, QString::fromUtf8(sqlite3_errmsg(db))));
        }
        sqlite3_close(db);
        return nullptr;
      }
    } else if (sqlite3_errcode(db) == SQLITE_BUSY) {
      warn(QStringLiteral("The deck store %1 is busy; this search goes on without it.").arg(file));
      sqlite3_close(db);
      return nullptr;
    } else if (!Sql::isDamage(sqlite3_errcode(db))) {
      // Not known to be damaged (it may be in use in a way this moment does
      // not allow): left as it is.
      warn(QStringLiteral("The deck store %1 cannot be read now (%2); this search goes on without it.")
               .arg(file, QString::fromUtf8(sqlite3_errmsg(db))));
      sqlite3_close(db);
      return nullptr;
    }
    // Damaged, another program's, or a newer version's: set aside, not lost.
    sqlite3_close(db);
    const QString aside = attempt == 0 ? moveAside(file) : QString();
    if (aside.isEmpty()) {
      warn(QStringLiteral("The deck store %1 cannot be used and cannot be moved aside; searching goes on "
                          "without it.")
               .arg(file));
      return nullptr;
    }
    warn(QStringLiteral("The deck store %1 was damaged or not one this version can use; it was moved to %2 "
                        "and a new one is made.")
             .arg(file, aside));
  }
  return nullptr;
}

sqlite3* DeckStore::connect(const QString& file, bool readOnly) {
  sqlite3* db = nullptr;
  const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, busyTimeoutMs);
  registerTrigramTokenizer(db);
  Sql::exec(db, "PRAGMA cell_size_check=ON");
  // NORMAL syncs at checkpoints only: the last writes can be lost on a power
  // cut, but the store is never left damaged, and it is only a cache.
  Sql::exec(db, "PRAGMA synchronous=NORMAL");
  if (const std::optional<qint64> page = Sql::integer(db, "PRAGMA page_size"); page && *page > 0)
    Sql::exec(db, QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(checkpointLogBytes / *page));
  return db;
}

std::unique_ptr<DeckStore> DeckStore::open(const QString& file, qint64 maxBytes, Warn warn,
                                           IndexTextOf indexTextOf) {
  sqlite3* db = openDatabase(file, warn);
  if (!db) return nullptr;
  // Readers never wait for the one writer, and a killed writer leaves the
  // last committed state.
  Sql::exec(db, "PRAGMA journal_mode=WAL");
  Sql::exec(db, "PRAGMA synchronous=NORMAL");
  Sql::exec(db, readerCacheSize);
  std::unique_ptr<DeckStore> store(
      new DeckStore(db, file, maxBytes, std::move(warn), std::move(indexTextOf)));
  if (sqlite3_db_readonly(db, "main") == 1) store->stopWriting(QStringLiteral("it is read-only"));
  return store;
}

DeckStore::DeckStore(sqlite3* db, QString file, qint64 maxBytes, Warn warn, IndexTextOf indexTextOf)
    : m_file(std::move(file)),
      m_maxBytes(maxBytes),
      m_warn(std::move(warn)),
      m_indexTextOf(std::move(indexTextOf)),
      m_db(db) {}

DeckStore::~DeckStore() {
  {
    std::unique_lock<std::mutex> lock(m_queueMutex);
    waitUntilWritten(lock);
    m_closing = true;
  }
  m_queueChanged.notify_all();
  if (m_writer.joinable()) m_writer.join();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_idleBodyReaders.clear();
  if (!m_broken) endReadingLocked();
  sqlite3_close(m_db);
}

bool DeckStore::writing() const {
  return m_writing && !m_broken;
}

void DeckStore::warnOnce(const QString& text) {
  std::lock_guard<std::mutex> lock(m_warnMutex);
  if (m_warned) return;
  m_warned = true;
  m_warn(text);
}

void DeckStore::stopWriting(const QString& why) {
  if (!m_writing.exchange(false)) return;
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.clear();
    m_queueBytes = 0;
  }
  m_queueChanged.notify_all();
  warnOnce(
      QStringLiteral("The deck store %1 cannot be written now (%2); this search goes on without storing.")
          .arg(m_file, why));
}

void DeckStore::giveUp(const QString& why) {
  if (m_broken.exchange(true)) return;
  m_writing = false;
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.clear();
    m_queueBytes = 0;
  }
  m_queueChanged.notify_all();
  const QString aside = moveAside(m_file);
  warnOnce(QStringLiteral("The deck store %1 is damaged (%2); searching goes on without it%3.")
               .arg(m_file, why,
                    aside.isEmpty() ? QString() : QStringLiteral(", and it was moved to %1").arg(aside)));
}

bool DeckStore::loadIndexLocked() {
  if (m_broken) return false;
  if (m_indexLoaded) return true;
  Sql::Statement select(
      m_db, "SELECT id, path, size, modified, changed, inode, device, reader, deep, used FROM decks");
  int rc;
  while ((rc = select.step()) == SQLITE_ROW) {
    Indexed e;
    e.id = select.integer(0);
    e.stamp = FileStamp{select.integer(2), select.integer(3), select.integer(4), select.integer(5),
                        select.integer(6)};
    e.reader = static_cast<int>(select.integer(7));
    e.deep = select.integer(8) != 0;
    e.used = select.integer(9);
    m_index.insert(select.text(1), e);
  }
  if (rc != SQLITE_DONE) {
    if (Sql::isDamage(rc)) giveUp(Sql::errorOf(m_db));
    return false;  // busy: nothing is found this time
  }
  m_indexLoaded = true;
  return true;
}

qint64 DeckStore::idOf(const QString& path, const FileStamp& stamp, int readerVersion, bool deep) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!loadIndexLocked()) return 0;
  const auto it = m_index.constFind(path);
  if (it == m_index.constEnd()) return 0;
  if (!(it->stamp == stamp) || it->reader != readerVersion || (deep && !it->deep)) return 0;
  if (it->used < now() - useGranularitySeconds) m_touched.push_back(path);
  return it->id;
}

void DeckStore::endReadingLocked() {
  if (m_readingSince < 0) return;
  sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
  m_readingSince = -1;
}

// A connection of the reading side for bodies, used by one thread at a time,
// so that threads reading bodies do not wait for one another.
struct DeckStore::BodyReader {
  sqlite3* db = nullptr;
  std::unique_ptr<Sql::Statement> select;  // prepared once: preparing costs more than the look-up
  int readingSince = -1;                   // m_commits when its read transaction began; -1: none

  ~BodyReader() {
    select.reset();
    sqlite3_close(db);
  }
  void endReading() {
    if (readingSince < 0) return;
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    readingSince = -1;
  }
};

std::unique_ptr<DeckStore::BodyReader> DeckStore::takeBodyReader() {
  {
    std::lock_guard<std::mutex> lock(m_bodyReadersMutex);
    if (!m_idleBodyReaders.empty()) {
      std::unique_ptr<BodyReader> reader = std::move(m_idleBodyReaders.back());
      m_idleBodyReaders.pop_back();
      return reader;
    }
  }
  auto reader = std::make_unique<BodyReader>();
  reader->db = connect(m_file, false);
  if (!reader->db) return nullptr;
  Sql::exec(reader->db, readerCacheSize);
  reader->select = std::make_unique<Sql::Statement>(
      reader->db,
      "SELECT b.body, b.crc, d.path, d.size, d.modified, d.changed, d.inode, d.device FROM decks d "
      "JOIN bodies b ON b.id=d.id WHERE d.id=?");
  return reader;
}

void DeckStore::giveBack(std::unique_ptr<BodyReader> reader) {
  std::lock_guard<std::mutex> lock(m_bodyReadersMutex);
  m_idleBodyReaders.push_back(std::move(reader));
}

void DeckStore::endBodyReading() {
  std::lock_guard<std::mutex> lock(m_bodyReadersMutex);
  for (const auto& reader : m_idleBodyReaders) reader->endReading();
}

bool DeckStore::useBody(const QString& path, qint64 id, const std::function<void(QByteArrayView body)>& use) {
  FileStamp keptStamp;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_broken) return false;
    const auto kept = m_index.constFind(path);
    if (kept == m_index.constEnd() || kept->id != id) return false;
    keptStamp = kept->stamp;
  }
  std::unique_ptr<BodyReader> reader = takeBodyReader();
  if (!reader) return false;
  const auto giveItBack = qScopeGuard([&] { giveBack(std::move(reader)); });
  // A reader's look-ups share one read transaction (each on its own would
  // lock and look at the log anew), begun again once the writer has
  // committed, so that what it wrote can be read.
  const int written = m_commits.load();
  if (reader->readingSince != written) {
    reader->endReading();
    if (sqlite3_exec(reader->db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
      reader->readingSince = written;
  }
  Sql::Statement& select = *reader->select;
  // Done with the row by the time this returns, so that the read transaction can end.
  const auto done = qScopeGuard([&] { select.reset(); });
  select.bind(1, id);
  const int rc = select.step();
  if (rc != SQLITE_ROW) {
    if (Sql::isDamage(rc)) giveUp(Sql::errorOf(reader->db));
    return false;  // gone meanwhile, or busy
  }
  // Another process may have replaced the entry, or dropped it and given its
  // id to another file, since the index was loaded.
  const FileStamp stamp{select.integer(3), select.integer(4), select.integer(5), select.integer(6),
                        select.integer(7)};
  if (select.text(2) != path || !(stamp == keptStamp)) return false;
  const QByteArrayView body = select.blobView(0);
  if (checksumOf(body) != static_cast<quint32>(select.integer(1))) {
    giveUp(QStringLiteral("a kept deck does not match its checksum"));
    return false;
  }
  use(body);
  return true;
}

std::optional<QByteArray> DeckStore::bodyOf(const QString& path, qint64 id) {
  std::optional<QByteArray> body;
  useBody(path, id, [&](QByteArrayView b) { body = b.toByteArray(); });
  return body;
}

void DeckStore::keep(const QString& path, const FileStamp& stamp, int readerVersion, bool deep,
                     const QByteArray& body, const QByteArray& indexText) {
  if (!writing()) return;
  std::unique_lock<std::mutex> lock(m_queueMutex);
  // Reading faster than the writer writes: wait for it rather than hold more.
  m_queueChanged.wait(lock, [&] { return m_queueBytes < maxQueuedBytes || !m_writing || m_closing; });
  if (!m_writing || m_closing) return;
  if (m_queue.empty()) m_firstPendingAt = std::chrono::steady_clock::now();
  m_queue.push_back(Pending{path, stamp, readerVersion, deep, body, indexText});
  m_queueBytes += body.size() + indexText.size();
  if (!m_writer.joinable()) m_writer = std::thread([this] { writerLoop(); });
  // The writer needs waking only to start its wait for a batch, or to write a full one.
  const bool wake = m_queue.size() == 1 || batchQueuedLocked();
  lock.unlock();
  if (wake) m_queueChanged.notify_all();
}

bool DeckStore::batchQueuedLocked() const {
  return m_queue.size() >= std::size_t(writeBatchDecks) || m_queueBytes >= writeBatchBytes;
}

void DeckStore::waitUntilWritten(std::unique_lock<std::mutex>& queueLock) {
  // Whatever is queued is written now, full batch or not.
  ++m_waitingForWrites;
  m_queueChanged.notify_all();
  m_queueChanged.wait(queueLock, [&] { return (m_queue.empty() && !m_batchInHand) || !m_writer.joinable(); });
  --m_waitingForWrites;
}

void DeckStore::flush() {
  {
    // The uses noted since the last batch go with the next one.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_touched.empty() && writing()) {
      std::lock_guard<std::mutex> queueLock(m_queueMutex);
      if (!m_writer.joinable()) m_writer = std::thread([this] { writerLoop(); });
    }
  }
  m_queueChanged.notify_all();
  {
    std::unique_lock<std::mutex> lock(m_queueMutex);
    waitUntilWritten(lock);
  }
  // Between searches no snapshot is held: it would keep the log from being
  // folded back into the database.
  endBodyReading();
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_broken) endReadingLocked();
}

void DeckStore::writerLoop() {
  sqlite3* db = nullptr;
  std::unique_lock<std::mutex> lock(m_queueMutex);
  while (true) {
    // Each commit rewrites the pages it touched and adds a segment to the text
    // index: decks are written in full batches, not as they come, unless
    // someone waits for them or the first has waited long enough.
    if (!m_queue.empty() && !batchQueuedLocked() && m_waitingForWrites == 0 && !m_closing &&
        std::chrono::steady_clock::now() < m_firstPendingAt + maxWriteDelay) {
      m_queueChanged.wait_until(lock, m_firstPendingAt + maxWriteDelay);
      continue;
    }
    std::vector<QString> touched;
    {
      lock.unlock();
      std::lock_guard<std::mutex> indexLock(m_mutex);
      touched.swap(m_touched);
      lock.lock();
    }
    if (m_queue.empty() && touched.empty()) {
      if (m_closing) break;
      m_queueChanged.notify_all();  // flush() waits for this
      m_queueChanged.wait(lock);
      continue;
    }
    std::vector<Pending> batch;
    qint64 bytes = 0;
    while (!m_queue.empty() && static_cast<int>(batch.size()) < writeBatchDecks && bytes < writeBatchBytes) {
      bytes += m_queue.front().body.size() + m_queue.front().indexText.size();
      batch.push_back(std::move(m_queue.front()));
      m_queue.pop_front();
    }
    m_queueBytes -= bytes;
    // What is left came after the batch: its wait starts now, near enough.
    if (!m_queue.empty()) m_firstPendingAt = std::chrono::steady_clock::now();
    m_batchInHand = true;
    lock.unlock();
    m_queueChanged.notify_all();  // room for keep()
    if (writing()) {
      if (!db) db = connect(m_file, false);
      if (!db)
        stopWriting(QStringLiteral("it cannot be opened for writing"));
      else if (writeBatch(db, batch, touched)) {
        evict(db);
        reindexIfMostlyStale(db);
      }
    }
    lock.lock();
    m_batchInHand = false;
  }
  lock.unlock();
  sqlite3_close(db);
}

bool DeckStore::writeBatch(sqlite3* db, const std::vector<Pending>& batch,
                           const std::vector<QString>& touched) {
  // A failed step rolls the whole batch back: the store stays as it was.
  auto failed = [&](int rc) {
    const QString why = Sql::errorOf(db);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (Sql::isDamage(rc))
      giveUp(why);
    else
      stopWriting(rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? QStringLiteral("another program is writing it")
                                                           : why);
    return false;
  };
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return failed(rc);
  const qint64 time = now();
  Sql::Statement find(db, "SELECT id FROM decks WHERE path=?");
  Sql::Statement drop(db, "DELETE FROM decks WHERE id=?");
  Sql::Statement insert(db,
                        "INSERT INTO decks(path, size, modified, changed, inode, device, reader, deep, used) "
                        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  Sql::Statement insertBody(db, "INSERT INTO bodies(id, crc, body) VALUES(?, ?, ?)");
  Sql::Statement index(db, "INSERT INTO deck_text(rowid, text) VALUES(?, ?)");
  Sql::Statement use(db, "UPDATE decks SET used=? WHERE path=?");
  std::vector<std::pair<const Pending*, qint64>> written;
  for (const Pending& p : batch) {
    // A deck kept anew gets a new id: its old one's index entries stay behind.
    find.reset();
    find.bind(1, p.path);
    rc = find.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failed(rc);
    const qint64 old = rc == SQLITE_ROW ? find.integer(0) : 0;
    find.reset();
    if (old) {
      drop.reset();
      drop.bind(1, old);
      if ((rc = drop.step()) != SQLITE_DONE) return failed(rc);
    }
    insert.reset();
    insert.bind(1, p.path);
    insert.bind(2, p.stamp.size);
    insert.bind(3, p.stamp.modified);
    insert.bind(4, p.stamp.changed);
    insert.bind(5, p.stamp.inode);
    insert.bind(6, p.stamp.device);
    insert.bind(7, p.reader);
    insert.bind(8, p.deep ? 1 : 0);
    insert.bind(9, time);
    if ((rc = insert.step()) != SQLITE_DONE) return failed(rc);
    const qint64 id = sqlite3_last_insert_rowid(db);
    insertBody.reset();
    insertBody.bind(1, id);
    insertBody.bind(2, static_cast<qint64>(checksumOf(p.body)));
    insertBody.bindBlob(3, p.body);
    if ((rc = insertBody.step()) != SQLITE_DONE) return failed(rc);
    index.reset();
    index.bind(1, id);
    index.bindUtf8(2, p.indexText);
    if ((rc = index.step()) != SQLITE_DONE) return failed(rc);
    written.emplace_back(&p, id);
  }
  for (const QString& path : touched) {
    use.reset();
    use.bind(1, time);
    use.bind(2, path);
    if ((rc = use.step()) != SQLITE_DONE) return failed(rc);
  }
  if ((rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK) return failed(rc);
  ++m_commits;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_indexLoaded) {
    for (const auto& [p, id] : written)
      m_index.insert(p->path, Indexed{id, p->stamp, p->reader, p->deep, time});
    for (const QString& path : touched)
      if (const auto it = m_index.find(path); it != m_index.end()) it->used = time;
  }
  return true;
}

void DeckStore::forgetIds(const std::vector<qint64>& dropped) {
  if (dropped.empty()) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_index.begin(); it != m_index.end();)
    it = std::find(dropped.begin(), dropped.end(), it->id) != dropped.end() ? m_index.erase(it)
                                                                            : std::next(it);
}

void DeckStore::evict(sqlite3* db) {
  auto size = [&] {
    const auto pages = Sql::integer(db, "PRAGMA page_count");
    const auto free = Sql::integer(db, "PRAGMA freelist_count");
    const auto pageSize = Sql::integer(db, "PRAGMA page_size");
    return pages && free && pageSize ? (*pages - *free) * *pageSize : 0;
  };
  if (size() <= m_maxBytes) return;
  // Down to nine tenths of the bound, so that the next few decks kept do not
  // evict again at once; the least recently used first.
  const qint64 target = m_maxBytes / 10 * 9;
  while (writing() && size() > target) {
    // Stale index entries take room too: cleared first when they are most of the index.
    if (reindexIfMostlyStale(db)) continue;
    std::vector<qint64> victims;
    {
      Sql::Statement oldest(db, "SELECT id FROM decks ORDER BY used, id LIMIT 32");
      while (oldest.step() == SQLITE_ROW) victims.push_back(oldest.integer(0));
    }
    if (victims.empty()) break;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
    Sql::Statement drop(db, "DELETE FROM decks WHERE id=?");
    bool ok = true;
    for (qint64 id : victims) {
      drop.reset();
      drop.bind(1, id);
      ok = ok && drop.step() == SQLITE_DONE;
    }
    if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return;
    }
    forgetIds(victims);
  }
  sqlite3_exec(db, "PRAGMA incremental_vacuum", nullptr, nullptr, nullptr);
}

bool DeckStore::reindexIfMostlyStale(sqlite3* db) {
  const auto stale = Sql::integer(db, "SELECT value FROM store_counts WHERE name='stale_index_entries'");
  const auto decks = Sql::integer(db, "SELECT count(*) FROM decks");
  if (!stale || !decks || *stale <= *decks) return false;
  // One transaction: a search in another process sees the old index or the
  // new one, never one without some decks.
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  bool ok = Sql::exec(db, "INSERT INTO deck_text(deck_text) VALUES('delete-all')");
  std::vector<qint64> unreadable;
  {
    Sql::Statement bodies(db, "SELECT id, body FROM bodies");
    Sql::Statement index(db, "INSERT INTO deck_text(rowid, text) VALUES(?, ?)");
    int rc = SQLITE_ERROR;
    while (ok && writing() && (rc = bodies.step()) == SQLITE_ROW) {
      const std::optional<QByteArray> text = m_indexTextOf ? m_indexTextOf(bodies.blob(1)) : std::nullopt;
      if (!text) {
        unreadable.push_back(bodies.integer(0));
        continue;
      }
      index.reset();
      index.bind(1, bodies.integer(0));
      index.bindUtf8(2, *text);
      ok = index.step() == SQLITE_DONE;
    }
    ok = ok && writing() && rc == SQLITE_DONE;
  }
  Sql::Statement drop(db, "DELETE FROM decks WHERE id=?");
  for (qint64 id : unreadable) {
    drop.reset();
    drop.bind(1, id);
    ok = ok && drop.step() == SQLITE_DONE;
  }
  ok = ok && Sql::exec(db, "UPDATE store_counts SET value=0 WHERE name='stale_index_entries'");
  if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  forgetIds(unreadable);
  return true;
}

std::optional<QSet<qint64>> DeckStore::candidates(const QStringList& terms) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_broken) return std::nullopt;
  // The index of kept files is loaded in the same read transaction: a deck
  // another process keeps in between would otherwise be known to the one
  // and not the other, and given as holding nothing. (An index loaded
  // earlier is older: a deck kept since is read from its file.)
  const int written = m_commits.load();
  endReadingLocked();
  if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return std::nullopt;
  m_readingSince = written;
  std::optional<QSet<qint64>> ids = candidatesLocked(terms);
  // Bodies are read later on a snapshot of their own and checked against the
  // index; this one is let go, since while a reader holds a snapshot the
  // writer cannot fold the log back into the database, which then grows by
  // all that this search keeps and is folded back, and synced, all at once.
  endReadingLocked();
  return ids;
}

std::optional<QSet<qint64>> DeckStore::candidatesLocked(const QStringList& terms) {
  if (!loadIndexLocked()) return std::nullopt;
  QSet<qint64> ids;
  for (const QString& term : terms) {
    const QString query = trigramQuery(term);
    if (query.isEmpty()) return std::nullopt;  // no three characters in a row without white space
    Sql::Statement match(m_db, "SELECT rowid FROM deck_text WHERE deck_text MATCH ?");
    match.bind(1, query);
    int rc;
    while ((rc = match.step()) == SQLITE_ROW) ids.insert(match.integer(0));
    if (rc != SQLITE_DONE) {
      if (Sql::isDamage(rc)) giveUp(Sql::errorOf(m_db));
      return std::nullopt;
    }
  }
  return ids;
}

DeckStore::Status DeckStore::status() {
  flush();
  std::lock_guard<std::mutex> lock(m_mutex);
  Status s;
  s.file = m_file;
  if (m_broken) return s;
  s.decks = Sql::integer(m_db, "SELECT count(*) FROM decks").value_or(0);
  s.textBytes = Sql::integer(m_db, "SELECT total(length(body)) FROM bodies").value_or(0);
  const qint64 pages = Sql::integer(m_db, "PRAGMA page_count").value_or(0);
  const qint64 free = Sql::integer(m_db, "PRAGMA freelist_count").value_or(0);
  s.bytes = (pages - free) * Sql::integer(m_db, "PRAGMA page_size").value_or(0);
  return s;
}

int DeckStore::forget(const QStringList& paths) {
  flush();
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!writing()) return 0;
  auto failed = [&] {
    const QString why = Sql::errorOf(m_db);
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    stopWriting(why);
    return 0;
  };
  if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return failed();
  // The path itself, and everything below it when it is a folder: paths
  // between "P/" and "P0" ('0' follows '/'), compared as text, never as a pattern.
  Sql::Statement select(m_db, "SELECT id FROM decks WHERE path=?1 OR (path>=?1||'/' AND path<?1||'0')");
  Sql::Statement drop(m_db, "DELETE FROM decks WHERE id=?");
  int dropped = 0;
  for (const QString& path : paths) {
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    select.reset();
    select.bind(1, p);
    std::vector<qint64> ids;
    while (select.step() == SQLITE_ROW) ids.push_back(select.integer(0));
    for (qint64 id : ids) {
      drop.reset();
      drop.bind(1, id);
      if (drop.step() != SQLITE_DONE) return failed();
      ++dropped;
    }
  }
  if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return failed();
  m_index.clear();
  m_indexLoaded = false;
  sqlite3_exec(m_db, "PRAGMA incremental_vacuum", nullptr, nullptr, nullptr);
  return dropped;
}
