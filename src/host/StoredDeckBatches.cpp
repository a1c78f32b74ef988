// The store asked about many files at once: a team's store is a round trip
// away, and a round trip per deck would cost more than reading it.
#include <QSet>

#include "host/DeckFingerprint.h"
#include "host/StoredDecks.h"
#include "readers/PresentationReader.h"

// wait() rather than get(): an exception a look-up ended with stays in its future and is not
// thrown from the destructor.
StoredDeckReader::~StoredDeckReader() {
  // Batches looked up ahead use the store and the files.
  for (std::future<void>& lookingUp : m_lookingAhead) lookingUp.wait();
}

int StoredDeckReader::filesAhead() const {
  return m_store.findsByFingerprint() ? batchFiles * (1 + batchesAhead) : 0;
}

// Cuts the list into batches chained in opening order. The chain goes on from the last batch of an
// earlier call if that one is still alive; the links are weak, so they keep no batch alive.
void StoredDeckReader::expect(const QStringList& paths) {
  if (filesAhead() == 0) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  for (qsizetype at = 0; at < paths.size(); at += batchFiles) {
    auto batch = std::make_shared<Batch>();
    batch->paths = paths.mid(at, batchFiles);
    for (const QString& path : std::as_const(batch->paths)) m_batches.insert(path, batch);
    if (const std::shared_ptr<Batch> last = m_lastBatch.lock()) last->next = batch;
    m_lastBatch = batch;
  }
}

// The path is taken out, so a second call for it gives null unless it was announced again.
std::shared_ptr<StoredDeckReader::Batch> StoredDeckReader::takeBatch(const QString& path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_batches.isEmpty()) return nullptr;
  return m_batches.take(path);
}

void StoredDeckReader::lookUpAhead(const Batch& batch, bool deep) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Only finished look-ups are dropped: destroying the future of a running std::async task would
  // block here with m_mutex held.
  std::erase_if(m_lookingAhead, [](const std::future<void>& lookingUp) {
    return lookingUp.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  std::shared_ptr<Batch> next = batch.next.lock();
  // n bounds how far down the chain this goes, counting batches already started; the size bounds
  // how many look-ups are held at once.
  for (int n = 0; next && n < batchesAhead && m_lookingAhead.size() < batchesAhead;
       ++n, next = next->next.lock()) {
    if (next->lookUpStarted) continue;
    next->lookUpStarted = true;
    // The task holds the batch itself, which therefore outlives the taking of its last path.
    m_lookingAhead.push_back(std::async(std::launch::async, [this, next, deep] { lookUp(*next, deep); }));
  }
}

// The batch's lock is held throughout, so a caller arriving during a look-up ahead waits for it
// and then returns at once. The first caller's `deep` decides for the batch.
void StoredDeckReader::lookUp(Batch& batch, bool deep) {
  std::lock_guard<std::mutex> lock(batch.mutex);
  if (batch.lookedUp) return;
  batch.lookedUp = true;
  batch.deep = deep;
  std::vector<QByteArray> fingerprints;
  QStringList asked;
  for (const QString& path : std::as_const(batch.paths)) {
    Batch::File file;
    // A file that cannot be looked at, or fingerprinted, is read as usual (which says why).
    if (!canonicalStamp(path, file.canonical, file.stamp)) continue;
    file.fingerprint = deckFingerprint(file.canonical, file.stamp, m_files);
    if (file.fingerprint.isEmpty()) continue;
    fingerprints.push_back(file.fingerprint);
    asked << path;
    batch.files.insert(path, std::move(file));
  }
  const std::vector<DeckStore::Found> found = m_store.idsOf(fingerprints, presentationReaderVersion, deep);
  if (found.size() != fingerprints.size()) return;  // asked for one by one
  std::vector<qint64> wanted;
  QSet<qint64> seen;
  qint64 bytes = 0;
  for (qsizetype i = 0; i < asked.size(); ++i) {
    const DeckStore::Found& f = found[static_cast<size_t>(i)];
    Batch::File& file = batch.files[asked[i]];
    file.id = f.id;
    file.mayHold = f.mayHold;
    // Copies of one deck share an id, whose body is fetched once. A body too big for the room left
    // is passed over, but a later one may fit: with 6 bytes left, one of 8 is skipped and one of 5
    // taken. A skipped file keeps its id.
    if (!f.id || !f.mayHold || seen.contains(f.id) || bytes + f.bodyBytes > maxBatchBodyBytes) continue;
    bytes += f.bodyBytes;
    seen.insert(f.id);
    wanted.push_back(f.id);
  }
  m_store.useBodies(wanted,
                    [&](qint64 id, QByteArrayView body) { batch.bodies.insert(id, body.toByteArray()); });
}

const StoredDeckReader::Batch::File* StoredDeckReader::Batch::fileFor(const QString& path,
                                                                      const QString& canonical,
                                                                      const FileStamp& stamp,
                                                                      bool deepRead) const {
  if (deepRead != deep) return nullptr;
  const auto it = files.constFind(path);
  // Changed since it was looked up: looked up again.
  if (it == files.cend() || it->canonical != canonical || !(it->stamp == stamp)) return nullptr;
  return &*it;
}

// The pointer leads into the batch, so it is good only while the caller holds the batch.
const QByteArray* StoredDeckReader::Batch::bodyOf(qint64 id) const {
  const auto it = bodies.constFind(id);
  return it == bodies.cend() ? nullptr : &*it;
}
