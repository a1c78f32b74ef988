#pragma once

#include <QHash>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "store/DeckStore.h"
#include "store/StoreFile.h"

// The user's own deck store, in one SQLite database: per deck its canonical
// path, file stamp, the reader version and whether texts inside shapes were
// read, the deck itself as an opaque body, and the deck's texts in an FTS5
// trigram index.
//
// A damaged, foreign or newer store file is moved aside and a new one made
// (StoreFile); a store that is busy (another process writing), full or
// read-only is used without writing for the rest of the run. Bodies carry a
// checksum, so a body the disk damaged is a miss, not a wrong deck.
//
// Reading (LocalDeckReading.cpp) goes on while a writer thread
// (LocalDeckWriting.cpp), on a connection of its own, writes what keep()
// hands it in batches.
class LocalDeckStore final : public DeckStore {
 public:
  // How long a call waits for another process's write to end before it gives
  // up: long enough for a batch of writes, short enough not to stall a search.
  static constexpr int busyTimeoutMs = StoreFile::busyTimeoutMs;
  // Decks written in one transaction: a crash loses at most these. Each
  // commit rewrites the pages it touched and gives the text index a segment
  // that later merges copy again, so large batches cost much less per deck.
  static constexpr int writeBatchDecks = 512;
  static constexpr qint64 writeBatchBytes = qint64(16) << 20;
  // A batch not yet full is written once its first deck has waited this long.
  static constexpr std::chrono::milliseconds maxWriteDelay{1000};
  // Decks waiting to be written at most (in bytes): beyond it keep() waits
  // for the writer, so that memory stays bounded when reading outpaces writing.
  static constexpr qint64 maxQueuedBytes = qint64(32) << 20;
  // A deck's last use is written again only when it is older than this, so
  // that searching never writes for decks it merely served.
  static constexpr qint64 useGranularitySeconds = 3600;

  LocalDeckStore(Sql::Connection db, QString file, qint64 maxBytes, Warn warn, IndexTextOf indexTextOf);
  ~LocalDeckStore() override;

  qint64 idOf(const QString& path, const FileStamp& stamp, int readerVersion, bool deep,
              const QByteArray& fingerprint) override;
  bool useBody(const QString& path, qint64 id, const std::function<void(QByteArrayView body)>& use) override;
  void keep(const QString& path, const FileStamp& stamp, int readerVersion, bool deep, const QByteArray& body,
            const QByteArray& indexText, const QByteArray& fingerprint) override;
  void flush() override;
  std::optional<QSet<qint64>> candidates(const QStringList& terms) override;
  Status status() override;
  int forget(const QStringList& paths) override;
  bool writing() const override;

  // The store cannot be written (busy, full, read-only): said once.
  void stopWriting(const QString& why);

 private:
  struct Indexed {
    qint64 id = 0;
    FileStamp stamp;
    int reader = 0;
    bool deep = false;
    qint64 used = 0;
  };
  struct Pending {
    QString path;
    FileStamp stamp;
    int reader = 0;
    bool deep = false;
    QByteArray body;
    QByteArray indexText;
  };

  // The reading side: m_db, the index, under m_mutex.
  bool loadIndexLocked();
  std::optional<QSet<qint64>> candidatesLocked(const QStringList& terms);
  // A connection of the reading side for bodies, used by one thread at a time,
  // so that threads reading bodies do not wait for one another. Each thread
  // takes the one it used last where it can: a connection's memory then
  // stays with the thread that took it, and is not handed between the
  // threads' heaps, under their locks, at every body.
  struct BodyReader {
    Sql::Connection db;
    std::thread::id user;                    // the thread that used it last
    std::unique_ptr<Sql::Statement> select;  // prepared once: preparing costs more than the look-up
    int readingSince = -1;                   // m_commits when its read transaction began; -1: none

    void endReading() {
      if (readingSince < 0) return;
      sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr);
      readingSince = -1;
    }
  };
  std::unique_ptr<BodyReader> takeBodyReader();
  void giveBack(std::unique_ptr<BodyReader> reader);
  void endBodyReading();
  void endReadingLocked();
  // The writing side: batches written by the writer thread on a connection of its own.
  void writerLoop();
  bool writeBatch(sqlite3* db, const std::vector<Pending>& batch, const std::vector<QString>& touched);
  void evict(sqlite3* db);
  // Drops entries the writer dropped from the index of kept files.
  void forgetIds(const std::vector<qint64>& dropped);
  // Makes the text index anew once stale entries outnumber the decks, so that
  // its cost stays in proportion to what it served; whether it did.
  bool reindexIfMostlyStale(sqlite3* db);
  // Whether a full batch is queued; under m_queueMutex.
  bool batchQueuedLocked() const;
  void waitUntilWritten(std::unique_lock<std::mutex>& queueLock);
  // The store cannot be read (damaged): said once.
  void giveUp(const QString& why);
  void warnOnce(const QString& text);

  const QString m_file;
  const qint64 m_maxBytes;
  const Warn m_warn;
  const IndexTextOf m_indexTextOf;
  std::atomic<bool> m_writing{true};
  std::atomic<bool> m_broken{false};
  std::mutex m_warnMutex;
  bool m_warned = false;

  mutable std::mutex m_mutex;
  Sql::Connection m_db;           // reads, status and forget
  std::atomic<int> m_commits{0};  // batches the writer has committed
  int m_readingSince = -1;        // m_commits when the open read transaction began; -1: none
  bool m_indexLoaded = false;
  QHash<QString, Indexed> m_index;  // path -> entry, loaded once
  std::vector<QString> m_touched;   // paths of entries to mark as used now

  std::mutex m_bodyReadersMutex;
  std::vector<std::unique_ptr<BodyReader>> m_idleBodyReaders;

  std::mutex m_queueMutex;
  std::condition_variable m_queueChanged;
  std::deque<Pending> m_queue;
  qint64 m_queueBytes = 0;
  std::chrono::steady_clock::time_point m_firstPendingAt;  // when the oldest queued deck came
  int m_waitingForWrites = 0;                              // callers waiting for the queue to be written
  bool m_batchInHand = false;                              // the writer is writing a batch
  bool m_closing = false;
  std::thread m_writer;
};
