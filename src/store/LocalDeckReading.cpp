#include <QScopeGuard>
#include <algorithm>

#include "store/LocalDeckStore.h"
#include "store/TrigramTokenizer.h"

namespace {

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

bool LocalDeckStore::loadIndexLocked() {
  if (m_broken) return false;
  if (m_indexLoaded) return true;
  // Made its full size at once: growing it rehashes every path several times
  // over. (A count a writer has changed since is only a little off.)
  m_index.reserve(Sql::integer(m_db.get(), "SELECT count(*) FROM decks").value_or(0));
  Sql::Statement select(
      m_db.get(), "SELECT id, path, size, modified, changed, inode, device, reader, deep, used FROM decks");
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
    if (Sql::isDamage(rc)) giveUp(Sql::errorOf(m_db.get()));
    return false;  // busy: nothing is found this time
  }
  m_indexLoaded = true;
  return true;
}

qint64 LocalDeckStore::idOf(const QString& path, const FileStamp& stamp, int readerVersion, bool deep,
                            const QByteArray& /*fingerprint: found by path*/) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!loadIndexLocked()) return 0;
  const auto it = m_index.constFind(path);
  if (it == m_index.constEnd()) return 0;
  if (!(it->stamp == stamp) || it->reader != readerVersion || (deep && !it->deep)) return 0;
  if (it->used < StoreFile::now() - useGranularitySeconds) m_touched.push_back(path);
  return it->id;
}

void LocalDeckStore::endReadingLocked() {
  if (m_readingSince < 0) return;
  sqlite3_exec(m_db.get(), "COMMIT", nullptr, nullptr, nullptr);
  m_readingSince = -1;
}

std::unique_ptr<LocalDeckStore::BodyReader> LocalDeckStore::takeBodyReader() {
  {
    std::lock_guard<std::mutex> lock(m_bodyReadersMutex);
    if (!m_idleBodyReaders.empty()) {
      const auto own = std::find_if(m_idleBodyReaders.begin(), m_idleBodyReaders.end(),
                                    [](const auto& r) { return r->user == std::this_thread::get_id(); });
      const auto taken = own != m_idleBodyReaders.end() ? own : m_idleBodyReaders.end() - 1;
      std::unique_ptr<BodyReader> reader = std::move(*taken);
      m_idleBodyReaders.erase(taken);
      reader->user = std::this_thread::get_id();
      return reader;
    }
  }
  auto reader = std::make_unique<BodyReader>();
  reader->user = std::this_thread::get_id();
  reader->db = StoreFile::connect(m_file, false);
  if (!reader->db) return nullptr;
  StoreFile::useReaderCache(reader->db.get());
  reader->select = std::make_unique<Sql::Statement>(
      reader->db.get(),
      "SELECT b.body, b.crc, d.path, d.size, d.modified, d.changed, d.inode, d.device FROM decks d "
      "JOIN bodies b ON b.id=d.id WHERE d.id=?");
  return reader;
}

void LocalDeckStore::giveBack(std::unique_ptr<BodyReader> reader) {
  std::lock_guard<std::mutex> lock(m_bodyReadersMutex);
  m_idleBodyReaders.push_back(std::move(reader));
}

void LocalDeckStore::endBodyReading() {
  std::lock_guard<std::mutex> lock(m_bodyReadersMutex);
  for (const auto& reader : m_idleBodyReaders) reader->endReading();
}

bool LocalDeckStore::useBody(const QString& path, qint64 id,
                             const std::function<void(QByteArrayView body)>& use) {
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
    if (sqlite3_exec(reader->db.get(), "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
      reader->readingSince = written;
  }
  Sql::Statement& select = *reader->select;
  // Done with the row by the time this returns, so that the read transaction can end.
  const auto done = qScopeGuard([&] { select.reset(); });
  select.bind(1, id);
  const int rc = select.step();
  if (rc != SQLITE_ROW) {
    if (Sql::isDamage(rc)) giveUp(Sql::errorOf(reader->db.get()));
    return false;  // gone meanwhile, or busy
  }
  // Another process may have replaced the entry, or dropped it and given its
  // id to another file, since the index was loaded.
  const FileStamp stamp{select.integer(3), select.integer(4), select.integer(5), select.integer(6),
                        select.integer(7)};
  if (select.text(2) != path || !(stamp == keptStamp)) return false;
  const QByteArrayView body = select.blobView(0);
  if (StoreFile::checksumOf(body) != static_cast<quint32>(select.integer(1))) {
    giveUp(QStringLiteral("a kept deck does not match its checksum"));
    return false;
  }
  use(body);
  return true;
}

std::optional<QSet<qint64>> LocalDeckStore::candidates(const QStringList& terms) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_broken) return std::nullopt;
  // The index of kept files is loaded in the same read transaction: a deck
  // another process keeps in between would otherwise be known to the one
  // and not the other, and given as holding nothing. (An index loaded
  // earlier is older: a deck kept since is read from its file.)
  const int written = m_commits.load();
  endReadingLocked();
  if (sqlite3_exec(m_db.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return std::nullopt;
  m_readingSince = written;
  std::optional<QSet<qint64>> ids = candidatesLocked(terms);
  // Bodies are read later on a snapshot of their own and checked against the
  // index; this one is let go, since while a reader holds a snapshot the
  // writer cannot fold the log back into the database, which then grows by
  // all that this search keeps and is folded back, and synced, all at once.
  endReadingLocked();
  return ids;
}

std::optional<QSet<qint64>> LocalDeckStore::candidatesLocked(const QStringList& terms) {
  if (!loadIndexLocked()) return std::nullopt;
  QSet<qint64> ids;
  for (const QString& term : terms) {
    const QString query = trigramQuery(term);
    if (query.isEmpty()) return std::nullopt;  // no three characters in a row without white space
    Sql::Statement match(m_db.get(), "SELECT rowid FROM deck_text WHERE deck_text MATCH ?");
    match.bind(1, query);
    int rc;
    while ((rc = match.step()) == SQLITE_ROW) ids.insert(match.integer(0));
    if (rc != SQLITE_DONE) {
      if (Sql::isDamage(rc)) giveUp(Sql::errorOf(m_db.get()));
      return std::nullopt;
    }
  }
  return ids;
}

DeckStore::Status LocalDeckStore::status() {
  flush();
  std::lock_guard<std::mutex> lock(m_mutex);
  Status s;
  s.file = m_file;
  if (m_broken) return s;
  s.decks = Sql::integer(m_db.get(), "SELECT count(*) FROM decks").value_or(0);
  s.textBytes = Sql::integer(m_db.get(), "SELECT total(length(body)) FROM bodies").value_or(0);
  const qint64 pages = Sql::integer(m_db.get(), "PRAGMA page_count").value_or(0);
  const qint64 free = Sql::integer(m_db.get(), "PRAGMA freelist_count").value_or(0);
  s.bytes = (pages - free) * Sql::integer(m_db.get(), "PRAGMA page_size").value_or(0);
  return s;
}
