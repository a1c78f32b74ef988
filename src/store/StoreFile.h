#pragma once

#include <QByteArrayView>
#include <QString>

#include "store/DeckStore.h"
#include "store/StoreSql.h"

// The file of the user's own deck store: made, checked, recovered and
// connected to. A damaged store, another program's file at its path, or a
// newer version's store is moved aside (not lost) and a new one made; an
// older version's is made anew in place.
namespace StoreFile {

// Bumped whenever the layout of the database changes; a store of another
// version is made anew (an older one quietly, a newer one with a warning).
inline constexpr int schemaVersion = 4;
// How long a call waits for another process's write to end before it gives up.
inline constexpr int busyTimeoutMs = 750;

// The first connection to the store at `file`, made (with its folder, private
// to the user) when missing; read-only when the file or folder is. Null, with
// a warning, when no store can be used there.
Sql::Connection open(const QString& file, const DeckStore::Warn& warn);
// A further connection to a store open() has checked; null when it cannot be made.
Sql::Connection connect(const QString& file, bool readOnly);
// Gives a connection the small page cache of one that only reads.
void useReaderCache(sqlite3* db);
// Moves the store's file (and its write-ahead log) aside; the new name, or
// empty when it could not be moved.
QString moveAside(const QString& file);

// The checksum a body is kept with.
quint32 checksumOf(QByteArrayView body);
// Seconds since the epoch, as uses are noted.
qint64 now();

}  // namespace StoreFile
