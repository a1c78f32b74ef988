/*
 * Opens the store, and ends its use in stages. stopWriting() ends only the writing, while giveUp()
 * ends reading as well and moves the file aside. Each flips an atomic flag first, so that one
 * caller does the work, then empties the queue and wakes those waiting on it.
 */
#include "store/LocalDeckStore.h"

std::unique_ptr<DeckStore> DeckStore::open(const QString& file, qint64 maxBytes, Warn warn,
                                           IndexTextOf indexTextOf) {
  Sql::Connection db = StoreFile::open(file, warn);
  if (!db) return nullptr;
  // Readers never wait for the one writer, and a killed writer leaves the
  // last committed state.
  Sql::exec(db.get(), "PRAGMA journal_mode=WAL");
  // With the write-ahead log, commits are not synced one by one: a power cut may lose the latest,
  // but leaves the database consistent.
  Sql::exec(db.get(), "PRAGMA synchronous=NORMAL");
  StoreFile::useReaderCache(db.get());
  // Asked before the connection is moved into the store.
  const bool readOnly = sqlite3_db_readonly(db.get(), "main") == 1;
  auto store = std::make_unique<LocalDeckStore>(std::move(db), file, maxBytes, std::move(warn),
                                                std::move(indexTextOf));
  if (readOnly) store->stopWriting(QStringLiteral("it is read-only"));
  return store;
}

LocalDeckStore::LocalDeckStore(Sql::Connection db, QString file, qint64 maxBytes, Warn warn,
                               IndexTextOf indexTextOf)
    : m_file(std::move(file)),
      m_maxBytes(maxBytes),
      m_warn(std::move(warn)),
      m_indexTextOf(std::move(indexTextOf)),
      m_db(std::move(db)) {}

LocalDeckStore::~LocalDeckStore() {
  {
    // The lock ends with this block, as the writer needs the queue's mutex to see m_closing and
    // finish.
    std::unique_lock<std::mutex> lock(m_queueMutex);
    waitUntilWritten(lock);
    m_closing = true;
  }
  m_queueChanged.notify_all();
  // Joined before m_mutex is taken, so a writer wanting that mutex cannot deadlock with this. No
  // thread may have been started, hence joinable().
  if (m_writer.joinable()) m_writer.join();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_idleBodyReaders.clear();
  if (!m_broken) endReadingLocked();
}

bool LocalDeckStore::writing() const {
  return m_writing && !m_broken;
}

void LocalDeckStore::warnOnce(const QString& text) {
  std::lock_guard<std::mutex> lock(m_warnMutex);
  // Shared by stopWriting() and giveUp(): a store that stops writing and later proves damaged
  // reports only the first.
  if (m_warned) return;
  m_warned = true;
  m_warn(text);
}

void LocalDeckStore::stopWriting(const QString& why) {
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

void LocalDeckStore::giveUp(const QString& why) {
  if (m_broken.exchange(true)) return;
  m_writing = false;
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.clear();
    m_queueBytes = 0;
  }
  m_queueChanged.notify_all();
  const QString aside = StoreFile::moveAside(m_file);
  warnOnce(QStringLiteral("The deck store %1 is damaged (%2); searching goes on without it%3.")
               .arg(m_file, why,
                    aside.isEmpty() ? QString() : QStringLiteral(", and it was moved to %1").arg(aside)));
}
