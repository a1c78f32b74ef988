#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/FileAccess.h"

class SettingsStore;
struct sqlite3;

// What the readers reported for the decks searched before, kept between runs
// of both programs in one SQLite database: per deck its canonical path, file
// stamp, the reader version and whether texts inside shapes were read, the
// deck itself as an opaque body, and the deck's texts in an FTS5 trigram
// index that picks the decks a term may occur in.
//
// The store is a cache: whatever goes wrong with it costs time, never a row.
// A damaged, foreign or newer store file is moved aside and a new one made;
// a store that is busy (another process writing), full or read-only is used
// without writing for the rest of the run. Each of these is said once through
// the warning callback. Bodies carry a checksum, so a body the disk damaged
// is a miss, not a wrong deck.
//
// Safe to use from several threads. Reading goes on while a writer thread,
// on a connection of its own, writes what keep() hands it in batches.
class DeckStore {
 public:
  // Bumped whenever the layout of the database changes; a store of another
  // version is made anew (an older one quietly, a newer one with a warning).
  static constexpr int schemaVersion = 4;
  // How long a call waits for another process's write to end before it gives
  // up: long enough for a batch of writes, short enough not to stall a search.
  static constexpr int busyTimeoutMs = 750;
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

  using Warn = std::function<void(const QString& text)>;
  // The index text of a kept body (as keep() was given it); none when the
  // body cannot be read, and the deck is then dropped.
  using IndexTextOf = std::function<std::optional<QByteArray>(const QByteArray& body)>;

  // Opens the store at `file`, creating it (and its folder, private to the
  // user) when missing; `maxBytes` bounds its size (least recently used decks
  // go first). Null, with a warning, when no store can be used there.
  static std::unique_ptr<DeckStore> open(const QString& file, qint64 maxBytes, Warn warn,
                                         IndexTextOf indexTextOf);
  ~DeckStore();
  DeckStore(const DeckStore&) = delete;
  DeckStore& operator=(const DeckStore&) = delete;

  // The file of the store in the user's cache folder.
  static QString defaultFile();
  // The size bound the settings give (DeckStoreMaxMB), in bytes; the
  // default where the setting is no positive number.
  static qint64 maxBytesSetting(const SettingsStore& settings);

  // The entry kept for this version of the file by this reader version (with
  // `deep`, only one that holds the texts inside shapes too); 0 on a miss.
  qint64 idOf(const QString& path, const FileStamp& stamp, int readerVersion, bool deep);
  // Hands the body of the entry idOf() gave for `path` to `use`, which is done
  // with it when it returns; false, without calling it, when the entry is
  // gone, no longer that version of that file (another process replaced it
  // meanwhile), or damaged.
  bool useBody(const QString& path, qint64 id, const std::function<void(QByteArrayView body)>& use);
  // The same, as a copy.
  std::optional<QByteArray> bodyOf(const QString& path, qint64 id);

  // Keeps a deck, replacing what was kept for that path; `indexText` is the
  // deck's texts in UTF-8, as they are (the index folds them), each ended by
  // a line break. Written in batches: flush() writes what is pending.
  void keep(const QString& path, const FileStamp& stamp, int readerVersion, bool deep, const QByteArray& body,
            const QByteArray& indexText);
  void flush();

  // The decks whose indexed text holds every trigram the index keeps of one
  // of the terms (folded or not: the index folds them as it folds the texts):
  // a superset of those the terms occur in. None when a term has no such
  // trigram (no three characters in a row without white space, as a term
  // under three characters): then any deck may hold it.
  // Asked before the first idOf(), so that both see the same moment of a
  // store that other processes write.
  std::optional<QSet<qint64>> candidates(const QStringList& terms);

  struct Status {
    QString file;
    qint64 decks = 0;
    qint64 bytes = 0;      // the database's pages in use
    qint64 textBytes = 0;  // the kept bodies
  };
  Status status();
  // Drops the entries of these canonical paths, and of every file below those
  // that are folders; how many were dropped.
  int forget(const QStringList& paths);

  // Whether writes still go to the store in this run.
  bool writing() const;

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

  DeckStore(sqlite3* db, QString file, qint64 maxBytes, Warn warn, IndexTextOf indexTextOf);
  static sqlite3* openDatabase(const QString& file, const Warn& warn);
  static sqlite3* connect(const QString& file, bool readOnly);

  // The reading side: m_db, the index, under m_mutex.
  bool loadIndexLocked();
  std::optional<QSet<qint64>> candidatesLocked(const QStringList& terms);
  struct BodyReader;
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
  // The store cannot be written (busy, full, read-only) or read (damaged): said once.
  void stopWriting(const QString& why);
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
  sqlite3* m_db;                  // reads, status and forget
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
