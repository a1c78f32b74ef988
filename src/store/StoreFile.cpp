#include "store/StoreFile.h"

#include <libdeflate.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "base/PrivateFiles.h"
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
// Pages of 64 KiB (pageSize below) hold most bodies in one page rather than a
// chain of small ones; a store made before with smaller pages keeps them.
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

// Large pages for new stores: most decks' bodies then fit in one page each,
// and a batch of them goes through the log and back in a fraction of the page
// writes.
constexpr const char* pageSize = "PRAGMA page_size=65536";

// The log is folded back into the database at about this size, whatever the
// page size of the store at hand.
constexpr qint64 checkpointLogBytes = qint64(16) << 20;
// The page cache of a reading connection. Reading walks short trees and reads
// pages mostly in order, so a few pages do: a larger cache mostly holds pages
// that are not read again, and each of its pages is memory touched for the
// first time, a page fault per 4 KB.
constexpr const char* readerCacheSize = "PRAGMA cache_size=-512";  // KiB

// A connection without a mutex of its own (each is used by one thread at a
// time); held also when opening fails, as it says why.
Sql::Connection openConnection(const QByteArray& name, int flags, int& rc) {
  sqlite3* db = nullptr;
  rc = sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  return Sql::Connection(db);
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
         Sql::exec(db, QStringLiteral("PRAGMA user_version=%1").arg(StoreFile::schemaVersion));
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
  int rc = SQLITE_OK;
  // SQLite takes file names in UTF-8 on every system.
  Sql::Connection owned = openConnection(draft.toUtf8(), SQLITE_OPEN_READWRITE, rc);
  sqlite3* const db = owned.get();
  bool made = rc == SQLITE_OK;
  registerTrigramTokenizer(db);
  made = made && Sql::exec(db, pageSize) && Sql::exec(db, "PRAGMA auto_vacuum=INCREMENTAL") &&
         Sql::exec(db, "PRAGMA journal_mode=WAL") && Sql::exec(db, "BEGIN IMMEDIATE") && makeSchema(db) &&
         Sql::exec(db, "COMMIT");
  owned.reset();
  // Another process's store, linked first, is as good as this one.
  if (made) linkIfAbsent(draft, file);
  QFile::remove(draft);
}

}  // namespace

qint64 StoreFile::now() {
  return QDateTime::currentSecsSinceEpoch();
}

quint32 StoreFile::checksumOf(QByteArrayView body) {
  return libdeflate_crc32(0, body.constData(), static_cast<size_t>(body.size()));
}

QString StoreFile::moveAside(const QString& file) {
  const QString aside = file + QStringLiteral(".unusable-") +
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
  for (const char* suffix : {"-wal", "-shm"}) QFile::remove(file + QLatin1String(suffix));
  return QFile::rename(file, aside) ? aside : QString();
}

Sql::Connection StoreFile::open(const QString& file, const DeckStore::Warn& warn) {
  // SQLite counts the memory it takes under one lock for the whole process,
  // which threads reading bodies at once then wait on at every allocation;
  // nothing here asks for the count. Set before SQLite starts (later, it
  // changes nothing).
  static const bool uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)uncounted;
  if (!makeFolderPrivate(file)) {
    warn(QStringLiteral("The deck store cannot be made in %1; searching goes on without it.")
             .arg(QFileInfo(file).absolutePath()));
    return nullptr;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    makeStoreFile(file);
    const QByteArray name = file.toUtf8();
    int rc = SQLITE_OK;
    Sql::Connection owned = openConnection(name, SQLITE_OPEN_READWRITE, rc);
    if (rc != SQLITE_OK) {
      // A read-only folder or file: what is kept can still be used.
      owned.reset();
      owned = openConnection(name, SQLITE_OPEN_READONLY, rc);
    }
    sqlite3* const db = owned.get();
    if (rc != SQLITE_OK) {
      warn(QStringLiteral("The deck store %1 cannot be opened (%2); searching goes on without it.")
               .arg(file, QString::fromUtf8(sqlite3_errmsg(db))));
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
      if (*id == applicationId && *version == schemaVersion) return owned;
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
          return Sql::exec(db, "COMMIT") ? std::move(owned) : nullptr;
        made = made && makeSchema(db) && Sql::exec(db, "COMMIT");
        if (made) return owned;
        const bool busy = sqlite3_errcode(db) == SQLITE_BUSY;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (busy) {
          warn(QStringLiteral("The deck store %1 is busy; this search goes on without it.").arg(file));
        } else {
          warn(QStringLiteral("The deck store %1 cannot be made (%2); searching goes on without it.")
                   .arg(file, QString::fromUtf8(sqlite3_errmsg(db))));
        }
        return nullptr;
      }
    } else if (sqlite3_errcode(db) == SQLITE_BUSY) {
      warn(QStringLiteral("The deck store %1 is busy; this search goes on without it.").arg(file));
      return nullptr;
    } else if (!Sql::isDamage(sqlite3_errcode(db))) {
      // Not known to be damaged (it may be in use in a way this moment does
      // not allow): left as it is.
      warn(QStringLiteral("The deck store %1 cannot be read now (%2); this search goes on without it.")
               .arg(file, QString::fromUtf8(sqlite3_errmsg(db))));
      return nullptr;
    }
    // Damaged, another program's, or a newer version's: set aside, not lost.
    owned.reset();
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

Sql::Connection StoreFile::connect(const QString& file, bool readOnly) {
  int rc = SQLITE_OK;
  Sql::Connection owned =
      openConnection(file.toUtf8(), readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, rc);
  if (rc != SQLITE_OK) return nullptr;
  sqlite3* const db = owned.get();
  sqlite3_busy_timeout(db, busyTimeoutMs);
  registerTrigramTokenizer(db);
  Sql::exec(db, "PRAGMA cell_size_check=ON");
  // NORMAL syncs at checkpoints only: the last writes can be lost on a power
  // cut, but the store is never left damaged, and it is only a cache.
  Sql::exec(db, "PRAGMA synchronous=NORMAL");
  if (const std::optional<qint64> page = Sql::integer(db, "PRAGMA page_size"); page && *page > 0)
    Sql::exec(db, QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(checkpointLogBytes / *page));
  return owned;
}

void StoreFile::useReaderCache(sqlite3* db) {
  Sql::exec(db, readerCacheSize);
}
