#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/FileAccess.h"
#include "readers/Deck.h"

// Parsed decks kept between searches, and decks read ahead on worker threads
// while the caller is busy with the one before.
//
// A deck is served from the cache only while its file has the size,
// modification time (and inode and change time) it was read with; a changed
// file is read again, and so is a file read moments after it was written.
// Reading ahead never changes what open() reports: a file that failed to read
// ahead throws the very same exception from open(), and a file that changed
// since it was read ahead is read again.
//
// The bounds are kept by dropping the decks least recently used, but never
// one used in the current pass (a pass ends with endPass()): when
// all held decks were used in this pass, a new deck is not kept. So a list
// longer than the cache keeps its first decks from one search to the next,
// instead of each deck pushing out the one needed next.
//
// A deck the deck store served is kept only the second time it is served:
// it costs the store a look-up to give again, and filling memory with a
// whole archive seen once would cost more than that look-up.
//
// Decks are read plain, or with the texts inside shapes too ("inside", for
// searches that look there) only when that is asked for. A deck read inside
// also serves plain opens (the reader gives it the same top-level shapes); a
// plain deck never serves an open that asks for more: the file is read again
// and its deep deck takes the plain one's place.
class DeckCache {
 public:
  // Decks kept at most. A list of thousands of decks searched again and
  // again stays cached; far more would make the cache itself a cost.
  static constexpr int maxDecks = 10000;
  // Bytes of kept text (with per-shape overhead) at most: a few thousand
  // ordinary decks, a modest share of a desktop's memory.
  static constexpr qint64 maxBytes = qint64(256) << 20;
  // Files read ahead at most: enough to keep every worker busy while the
  // caller walks the current deck, few enough that a stopped run wastes little.
  static constexpr int maxAhead = 4;
  // A file changed this shortly before it was read may change again without
  // its time stamp showing it (time stamps advance in ticks, two seconds on
  // FAT): its deck is not served again, the file is read anew.
  static constexpr qint64 racyNanoseconds = qint64(3) * 1000000000;

  // Where a deck a reader gives came from, beside the deck.
  struct Origin {
    // Served from the deck store, not read from the file: getting it again
    // costs a look-up, not a reading.
    bool fromStore = false;
    // For one search only: served from the deck store for a search of these
    // terms, with the texts that cannot hold any of them (whatever the case)
    // left empty. Such a deck is never kept or shown. Empty for a whole deck.
    QStringList onlyTextsHolding;
  };
  struct ReadDeck {
    Deck deck;
    Origin origin;
  };
  // `terms`: the search the deck is for. The reader may then leave out the
  // texts that cannot hold them, and says so (Origin::onlyTextsHolding);
  // none: a whole deck.
  using Reader = std::function<ReadDeck(const QString& path, bool inside, const QStringList& terms)>;
  // The bounds above; tests pass smaller ones.
  struct Limits {
    int decks = maxDecks;
    qint64 bytes = maxBytes;
    qint64 racyNanoseconds = DeckCache::racyNanoseconds;
  };

  // `reader` reads one file (it is called on worker threads too); `threads`
  // readers at most run at once, 0 for one per processor.
  explicit DeckCache(Reader reader, int threads = 0);
  DeckCache(Reader reader, int threads, Limits limits);
  ~DeckCache();
  DeckCache(const DeckCache&) = delete;
  DeckCache& operator=(const DeckCache&) = delete;

  // The deck of a file, with the texts inside shapes when `inside`: cached,
  // read ahead, or read now. Throws whatever the reader throws for it.
  // Unless `whole` is asked for, it may be a deck for the search of the terms
  // set last, without the texts that cannot hold them (`partial`, when
  // given, says whether it is): the deck store serves a deck the cache does
  // not keep, and only those texts need decoding.
  std::shared_ptr<const Deck> open(const QString& path, bool inside = false, bool whole = false,
                                   bool* partial = nullptr);

  // The terms of the search that opens decks from now on; none when no
  // search runs.
  void setSearchTerms(const QStringList& terms);

  // The files about to be opened (with `inside` as open() will ask), the next
  // first. Those not cached so are read on the worker threads (the first
  // maxAhead of them); reads queued earlier for files no longer in the list
  // are dropped.
  void readAhead(const QStringList& paths, bool inside = false);
  // Ends a pass (a search run over a list): reads queued ahead are dropped,
  // and the decks used in it may make room for others from now on.
  void endPass();

  // Lets go of a deck open() gave. When that was its last holder, it is freed
  // on a worker thread: decks are made there, and freeing their many small
  // blocks on another thread makes it and the workers wait for each other's
  // allocator. Released decks are let go of in batches, and at the end of a
  // pass (endPass()) at the latest.
  void release(std::shared_ptr<const Deck> deck);

  // What is held now (for tests and benchmarks).
  int deckCount() const;
  qint64 byteCount() const;

  // The estimated memory a deck holds.
  static qint64 costOf(const Deck& deck);

 private:
  struct Entry {
    FileStamp stamp;
    bool inside = false;  // read with the texts inside shapes
    std::shared_ptr<const Deck> deck;
    qint64 cost = 0;
    qint64 pass = 0;                   // the pass it was last used in
    std::list<QString>::iterator use;  // place in m_uses
  };
  // A file read ahead: queued, being read, read (the deck waits for open()),
  // or failed.
  struct Pending {
    FileStamp stamp;
    bool inside = false;
    enum class State { Queued, Reading, Read, Failed } state = State::Queued;
    qint64 readStart = 0;
    std::shared_ptr<const Deck> deck;
    Origin origin;
    std::exception_ptr failure;
  };

  static qint64 nowNanoseconds();
  void workerLoop();
  // With the lock held.
  std::shared_ptr<const Deck> cachedLocked(const QString& path, const FileStamp& stamp, bool inside);
  bool holdsLocked(const QString& path, const FileStamp& stamp, bool inside) const;
  // Keeps a deck when the bounds allow; `readStart`: the time the file was
  // looked at before it was read.
  void storeLocked(const QString& path, const FileStamp& stamp, qint64 readStart, bool inside,
                   std::shared_ptr<const Deck> deck, const Origin& origin);
  void removeLocked(QHash<QString, Entry>::iterator it);
  // The terms a deck for `path` is read for: none when it is asked whole, or
  // when it will be kept (the store served it once already).
  QStringList termsForLocked(const QString& path, bool whole) const;
  // Whether a deck read ahead serves an open().
  bool servesLocked(const Origin& origin, bool whole) const;

  Reader m_reader;
  Limits m_limits;
  mutable std::mutex m_mutex;
  std::condition_variable m_queued;    // workers wait for work
  std::condition_variable m_finished;  // open() waits for a read ahead
  QHash<QString, Entry> m_entries;
  std::list<QString> m_uses;  // least recently used first
  qint64 m_bytes = 0;
  qint64 m_pass = 0;
  QHash<QString, Pending> m_pending;
  QSet<QString> m_servedOnce;                           // decks the store served once, not kept
  QStringList m_terms;                                  // of the search that opens decks now
  std::vector<std::shared_ptr<const Deck>> m_released;  // for a worker to let go of
  QStringList m_queue;                                  // files to read ahead, next first
  bool m_closing = false;
  int m_threadCount = 1;
  std::vector<std::thread> m_workers;
};
