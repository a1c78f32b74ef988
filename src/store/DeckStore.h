#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/FileAccess.h"

class SettingsStore;

// What the readers reported for the decks searched before, kept between runs
// of both programs: per deck the deck itself as an opaque body, and the
// deck's texts in a text index that picks the decks a term may occur in.
// Two kinds keep them: the user's own store, one SQLite file in the cache
// folder (open()), and a team's store on a database server (TeamDeckStore).
//
// A store is a cache: whatever goes wrong with it costs time, never a row.
// Each kind says what went wrong once through the warning callback, and goes
// on without writing, or without the store, for the rest of the run.
//
// Safe to use from several threads.
class DeckStore {
 public:
  using Warn = std::function<void(const QString& text)>;
  // The index text of a kept body (as keep() was given it); none when the
  // body cannot be read, and the deck is then dropped.
  using IndexTextOf = std::function<std::optional<QByteArray>(const QByteArray& body)>;

  // Opens the user's own store at `file`, creating it (and its folder, private
  // to the user) when missing; `maxBytes` bounds its size (least recently used
  // decks go first). Null, with a warning, when no store can be used there.
  static std::unique_ptr<DeckStore> open(const QString& file, qint64 maxBytes, Warn warn,
                                         IndexTextOf indexTextOf);
  virtual ~DeckStore() = default;
  DeckStore(const DeckStore&) = delete;
  DeckStore& operator=(const DeckStore&) = delete;

  // The file of the user's own store in the user's cache folder.
  static QString defaultFile();
  // The size bound the settings give (DeckStoreMaxMB), in bytes; the
  // default where the setting is no positive number.
  static qint64 maxBytesSetting(const SettingsStore& settings);

  // Whether this store finds a deck by its content's fingerprint (given to
  // idOf() and keep()) rather than by its canonical path and stamp: then the
  // same file under another path, or a copy, is found too.
  virtual bool findsByFingerprint() const { return false; }

  // The entry kept for this version of the file by this reader version (with
  // `deep`, only one that holds the texts inside shapes too); 0 on a miss.
  // `fingerprint`: see findsByFingerprint().
  virtual qint64 idOf(const QString& path, const FileStamp& stamp, int readerVersion, bool deep,
                      const QByteArray& fingerprint = {}) = 0;
  // Hands the body of the entry idOf() gave for `path` to `use`, which is done
  // with it when it returns; false, without calling it, when the entry is
  // gone, no longer that version of that file (another process replaced it
  // meanwhile), or damaged.
  virtual bool useBody(const QString& path, qint64 id,
                       const std::function<void(QByteArrayView body)>& use) = 0;
  // The same, as a copy.
  std::optional<QByteArray> bodyOf(const QString& path, qint64 id);

  // Many look-ups at once, where the store is a round trip away (one that
  // findsByFingerprint()): what idOf() would give for each of these
  // fingerprints, in their order, with its body's size, and whether its
  // index lets it hold a term that candidates() was last asked about. None,
  // having asked nothing, where the store gains nothing by it (the default)
  // or cannot answer now: then each deck is asked for on its own.
  struct Found {
    qint64 id = 0;  // 0: a miss
    qint64 bodyBytes = 0;
    bool mayHold = true;  // false: it holds none of the terms
  };
  virtual std::vector<Found> idsOf(const std::vector<QByteArray>& fingerprints, int readerVersion,
                                   bool deep) {
    (void)fingerprints, (void)readerVersion, (void)deep;
    return {};
  }
  // Hands `use` the body of each of these entries (as idsOf() gave them)
  // that is still there and whole, in any order; those it does not hand over
  // are asked for with useBody().
  virtual void useBodies(const std::vector<qint64>& ids,
                         const std::function<void(qint64 id, QByteArrayView body)>& use) {
    (void)ids, (void)use;
  }

  // Keeps a deck, replacing what was kept for that path; `indexText` is the
  // deck's texts in UTF-8, as they are (the index folds them), each ended by
  // a line break. Written in batches: flush() writes what is pending.
  virtual void keep(const QString& path, const FileStamp& stamp, int readerVersion, bool deep,
                    const QByteArray& body, const QByteArray& indexText,
                    const QByteArray& fingerprint = {}) = 0;
  virtual void flush() = 0;

  // The decks whose indexed text holds every trigram the index keeps of one
  // of the terms (folded or not: the index folds them as it folds the texts):
  // a superset of those the terms occur in. None when a term has no such
  // trigram (no three characters in a row without white space, as a term
  // under three characters): then any deck may hold it.
  // Asked before the first idOf(), so that both see the same moment of a
  // store that other processes write. A store that looks decks up in
  // batches may pick none here and say it of each deck in idsOf() instead.
  virtual std::optional<QSet<qint64>> candidates(const QStringList& terms) = 0;

  struct Status {
    QString file;
    qint64 decks = 0;
    qint64 bytes = 0;      // the database's pages in use
    qint64 textBytes = 0;  // the kept bodies
  };
  virtual Status status() = 0;
  // Drops the entries of these canonical paths, and of every file below those
  // that are folders; how many were dropped.
  virtual int forget(const QStringList& paths) = 0;

  // Whether writes still go to the store in this run.
  virtual bool writing() const = 0;

 protected:
  DeckStore() = default;
};
