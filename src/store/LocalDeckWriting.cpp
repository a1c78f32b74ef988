#include <algorithm>

#include "store/LocalDeckStore.h"

void LocalDeckStore::keep(const QString& path, const FileStamp& stamp, int readerVersion, bool deep,
                          const QByteArray& body, const QByteArray& indexText,
                          const QByteArray& /*fingerprint: found by path*/) {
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

bool LocalDeckStore::batchQueuedLocked() const {
  return m_queue.size() >= std::size_t(writeBatchDecks) || m_queueBytes >= writeBatchBytes;
}

void LocalDeckStore::waitUntilWritten(std::unique_lock<std::mutex>& queueLock) {
  // Whatever is queued is written now, full batch or not.
  ++m_waitingForWrites;
  m_queueChanged.notify_all();
  m_queueChanged.wait(queueLock, [&] { return (m_queue.empty() && !m_batchInHand) || !m_writer.joinable(); });
  --m_waitingForWrites;
}

void LocalDeckStore::flush() {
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

void LocalDeckStore::writerLoop() {
  Sql::Connection db;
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
      if (!db) db = StoreFile::connect(m_file, false);
      if (!db)
        stopWriting(QStringLiteral("it cannot be opened for writing"));
      else if (writeBatch(db.get(), batch, touched)) {
        evict(db.get());
        reindexIfMostlyStale(db.get());
      }
    }
    lock.lock();
    m_batchInHand = false;
  }
  lock.unlock();
}

bool LocalDeckStore::writeBatch(sqlite3* db, const std::vector<Pending>& batch,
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
  const qint64 time = StoreFile::now();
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
    insertBody.bind(2, static_cast<qint64>(StoreFile::checksumOf(p.body)));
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

void LocalDeckStore::forgetIds(const std::vector<qint64>& dropped) {
  if (dropped.empty()) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_index.begin(); it != m_index.end();)
    it = std::find(dropped.begin(), dropped.end(), it->id) != dropped.end() ? m_index.erase(it)
                                                                            : std::next(it);
}

void LocalDeckStore::evict(sqlite3* db) {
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

bool LocalDeckStore::reindexIfMostlyStale(sqlite3* db) {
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

int LocalDeckStore::forget(const QStringList& paths) {
  flush();
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!writing()) return 0;
  auto failed = [&] {
    const QString why = Sql::errorOf(m_db.get());
    sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    stopWriting(why);
    return 0;
  };
  if (sqlite3_exec(m_db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return failed();
  // The path itself, and everything below it when it is a folder: paths
  // between "P/" and "P0" ('0' follows '/'), compared as text, never as a pattern.
  Sql::Statement select(m_db.get(), "SELECT id FROM decks WHERE path=?1 OR (path>=?1||'/' AND path<?1||'0')");
  Sql::Statement drop(m_db.get(), "DELETE FROM decks WHERE id=?");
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
  if (sqlite3_exec(m_db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return failed();
  m_index.clear();
  m_indexLoaded = false;
  sqlite3_exec(m_db.get(), "PRAGMA incremental_vacuum", nullptr, nullptr, nullptr);
  return dropped;
}
