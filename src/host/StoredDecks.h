#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "base/FileAccess.h"
#include "readers/Deck.h"
#include "store/DeckStore.h"

class SettingsStore;
class TermPrefilter;

// Decks as the deck store keeps them: what a search needs of a deck (its
// slides' top-level shapes with their text-frame flags and texts, and the
// texts inside shapes and the notes when read so deep), not where shapes sit:
// showing a slide reads the file again.
namespace StoredDecks {
QByteArray bodyOf(const Deck& deck);
// What a deck served for one search's terms does with the texts that cannot
// hold them: Empty keeps them in their places, empty (for a host, which
// numbers shapes and texts as the file does); Out leaves them out, and with
// them the shapes after the last one of a slide that may hold a term (for
// searchDeck, which finds nothing in an empty text).
enum class Leaving { Empty, Out };
// The deck a body holds (boxes not read), with the texts inside shapes
// unless `inside` is false; none when it is not such a body. With `terms`,
// a text that cannot hold one of them is not decoded but left as `leaving`
// says: such a deck serves that search alone.
std::optional<Deck> deckOf(QByteArrayView body, bool inside = true, const TermPrefilter* terms = nullptr,
                           Leaving leaving = Leaving::Empty);
// The texts of a body for the store's text index; none when it is not a body.
std::optional<QByteArray> indexTextOf(QByteArrayView body);
// The team's store at `url` (postgresql://...), or without one the user's
// own, in the cache folder, bounded as the settings say; null (having
// warned) when it cannot be used.
std::unique_ptr<DeckStore> openStore(const QString& url, const SettingsStore& settings, DeckStore::Warn warn);
// The store the window's settings name: the team's at DeckStoreUrl, or the user's own.
std::unique_ptr<DeckStore> openUserStore(const SettingsStore& settings, DeckStore::Warn warn);
}  // namespace StoredDecks

// Reads decks for searching through the store: a file whose canonical path
// and stamp (or, in a team's store, fingerprint) are kept, read by this
// reader version, is served from the store;
// any other is read and then kept (unless it changed while it was read, or
// so recently that its time stamp may not show its next change). Safe to call
// from several threads.
class StoredDeckReader {
 public:
  // `files` reads the files (and must outlive the reader); `leaving`: what
  // a deck served for a search's terms does with the texts that cannot hold them.
  StoredDeckReader(DeckStore& store, FileAccess& files,
                   StoredDecks::Leaving leaving = StoredDecks::Leaving::Empty)
      : m_store(store), m_files(files), m_leaving(leaving) {}
  ~StoredDeckReader();
  StoredDeckReader(const StoredDeckReader&) = delete;
  StoredDeckReader& operator=(const StoredDeckReader&) = delete;
  // detail: TextOnly or Deep. Throws what reading the file throws. With
  // `candidates` (the kept decks the store's index picked for the terms of a
  // search), a kept deck not among them holds none of those terms: it is
  // given as a deck without slides, without being loaded. With `terms` too,
  // a kept deck is given with only the texts that may hold them (see deckOf).
  // `fromStore`, when given, says whether the deck was served from the store.
  Deck read(const QString& path, ReadDetail detail, const QSet<qint64>* candidates = nullptr,
            const TermPrefilter* terms = nullptr, bool* fromStore = nullptr);

  // Files per batch of expect(): a few round trips to the store for hundreds
  // of decks, and a batch's bodies few enough to hold while its decks are read.
  static constexpr int batchFiles = 256;
  // Bytes of bodies a batch fetches at most; the decks beyond are asked for
  // one by one.
  static constexpr qint64 maxBatchBodyBytes = qint64(64) << 20;
  // Batches looked up at once ahead of the one being read: the server
  // answers each on a connection of its own, so a look-up's round trips
  // and the server's work overlap with the others' and with the reading,
  // while at most this many batches' bodies are held on top of the one read.
  static constexpr int batchesAhead = 3;
  // How many files expect() is worth being told about at once, ahead of
  // those being read: the batch read and the batches looked up ahead of it,
  // where the store is a round trip away; else 0 (none).
  int filesAhead() const;
  // The files read() will be asked for next, in about that order. The store
  // is asked about a batch of them at once, the first time one is read.
  void expect(const QStringList& paths);

 private:
  // Files announced together, and what the store said of them. Filled once,
  // under its mutex, by lookUp(); only read from then on.
  struct Batch {
    struct File {
      QString canonical;
      FileStamp stamp;
      QByteArray fingerprint;
      std::optional<qint64> id;  // none: the store did not answer
      bool mayHold = true;       // false: the store's index says it holds none of the terms
    };
    // The file as it was looked up, if it is still that file and was looked up so deep.
    const File* fileFor(const QString& path, const QString& canonical, const FileStamp& stamp,
                        bool deepRead) const;
    // The body fetched for an entry; null when none was.
    const QByteArray* bodyOf(qint64 id) const;

    QStringList paths;
    std::weak_ptr<Batch> next;  // announced after it
    std::mutex mutex;
    bool lookUpStarted = false;  // under the reader's m_mutex: a look-up ahead was started
    bool lookedUp = false;
    bool deep = false;
    QHash<QString, File> files;  // by path: those the store was asked about
    QHash<qint64, QByteArray> bodies;
  };
  // The batch `path` was announced in, no longer waiting for it; null when none.
  std::shared_ptr<Batch> takeBatch(const QString& path);
  // Asks the store about every file of the batch, once: their fingerprints
  // in one look-up, and the bodies of those kept that may hold the search's
  // terms in one more. Other threads reading its files wait for it.
  void lookUp(Batch& batch, bool deep);
  // Has the batches after this one (batchesAhead of them) looked up on
  // threads of their own, while this one's decks are searched.
  void lookUpAhead(const Batch& batch, bool deep);
  // The canonical path and stamp of a file with one look at it (its folder's
  // canonical path is worked out once); false when it cannot be looked at.
  bool canonicalStamp(const QString& path, QString& canonical, FileStamp& stamp);

  DeckStore& m_store;
  FileAccess& m_files;
  const StoredDecks::Leaving m_leaving;
  std::mutex m_mutex;
  // Every deck looks its folder up here, on every thread; it is written once per folder.
  std::shared_mutex m_foldersMutex;
  QHash<QString, QString> m_canonicalFolders;
  // The folder looked up last, and its canonical path: most files are in the
  // folder of the file before them, found without making its path anew.
  QString m_lastFolder, m_lastCanonicalFolder;
  QHash<QString, std::shared_ptr<Batch>> m_batches;  // by path, until it is read
  std::weak_ptr<Batch> m_lastBatch;
  std::vector<std::future<void>> m_lookingAhead;
};
