#include "host/DeckCache.h"

#include <time.h>

#include <QThread>
#include <algorithm>

DeckCache::DeckCache(Reader reader, int threads) : DeckCache(std::move(reader), threads, Limits()) {}

DeckCache::DeckCache(Reader reader, int threads, Limits limits)
    : m_reader(std::move(reader)), m_limits(limits) {
  if (threads <= 0) threads = QThread::idealThreadCount();
  m_threadCount = std::clamp(threads, 1, maxAhead);
}

DeckCache::~DeckCache() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closing = true;
  }
  m_queued.notify_all();
  for (std::thread& t : m_workers) t.join();
}

qint64 DeckCache::nowNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);  // the clock file times are set from
  return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

qint64 DeckCache::costOf(const Deck& deck) {
  // A QString's header and allocation overhead, roughly.
  constexpr qint64 stringOverhead = 32;
  qint64 cost = sizeof(Deck) + qint64(deck.slides.capacity()) * qint64(sizeof(Slide));
  auto textCost = [](const QString& text) {
    return text.isEmpty() ? 0 : stringOverhead + text.size() * qint64(sizeof(QChar));
  };
  for (const Slide& slide : deck.slides) {
    cost += qint64(slide.shapes.capacity()) * qint64(sizeof(Shape)) +
            qint64(slide.nested.capacity()) * qint64(sizeof(NestedText));
    for (const Shape& shape : slide.shapes) cost += textCost(shape.text);
    // A place holds at most a short list of group members, about a string's overhead.
    for (const NestedText& n : slide.nested) cost += stringOverhead + textCost(n.text);
  }
  return cost;
}

void DeckCache::removeLocked(QHash<QString, Entry>::iterator it) {
  m_bytes -= it->cost;
  m_uses.erase(it->use);
  m_entries.erase(it);
}

std::shared_ptr<const Deck> DeckCache::cachedLocked(const QString& path, const FileStamp& stamp,
                                                    bool inside) {
  const auto it = m_entries.find(path);
  if (it == m_entries.end()) return nullptr;
  if (!(it->stamp == stamp)) {
    removeLocked(it);  // the file changed since: the old deck is of no more use
    return nullptr;
  }
  if (inside && !it->inside) return nullptr;  // read again, inside too, to take its place
  it->pass = m_pass;
  m_uses.splice(m_uses.end(), m_uses, it->use);
  return it->deck;
}

bool DeckCache::holdsLocked(const QString& path, const FileStamp& stamp, bool inside) const {
  const auto it = m_entries.find(path);
  return it != m_entries.end() && it->stamp == stamp && (it->inside || !inside);
}

void DeckCache::storeLocked(const QString& path, const FileStamp& stamp, qint64 readStart, bool inside,
                            std::shared_ptr<const Deck> deck, const Origin& origin) {
  if (auto it = m_entries.find(path); it != m_entries.end()) removeLocked(it);
  // A deck that may change unseen is not kept at all.
  if (std::max(stamp.modified, stamp.changed) + m_limits.racyNanoseconds >= readStart) return;
  // A deck the store served is kept the second time, and a search's partial deck never.
  if (origin.fromStore && (!origin.onlyTextsHolding.isEmpty() || !m_servedOnce.remove(path))) {
    // Bounded as the cache is, by forgetting all at once when full.
    if (m_servedOnce.size() >= 4 * qsizetype(m_limits.decks)) m_servedOnce.clear();
    m_servedOnce.insert(path);
    return;
  }
  const qint64 cost = costOf(*deck);
  if (cost > m_limits.bytes) return;  // larger than the whole cache: read again when needed
  // Room is made from the decks least recently used, none of them used in this pass.
  while (!m_uses.empty() && (m_entries.size() + 1 > m_limits.decks || m_bytes + cost > m_limits.bytes)) {
    const auto victim = m_entries.find(m_uses.front());
    if (victim->pass == m_pass) return;  // all held decks are in use: this one is not kept
    removeLocked(victim);
  }
  m_uses.push_back(path);
  m_entries.insert(path, Entry{stamp, inside, std::move(deck), cost, m_pass, std::prev(m_uses.end())});
  m_bytes += cost;
}

void DeckCache::setSearchTerms(const QStringList& terms) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_terms = terms;
}

QStringList DeckCache::termsForLocked(const QString& path, bool whole) const {
  return whole || m_servedOnce.contains(path) ? QStringList() : m_terms;
}

bool DeckCache::servesLocked(const Origin& origin, bool whole) const {
  return origin.onlyTextsHolding.isEmpty() || (!whole && origin.onlyTextsHolding == m_terms);
}

std::shared_ptr<const Deck> DeckCache::open(const QString& path, bool inside, bool whole, bool* partial) {
  if (partial) *partial = false;
  const qint64 readStart = nowNanoseconds();
  const std::optional<FileStamp> found = regularFileStamp(path);
  // What cannot be looked at is not cached: the reader says what is wrong with it.
  if (!found) return std::make_shared<const Deck>(m_reader(path, inside, {}).deck);
  const FileStamp& stamp = *found;
  QStringList terms;
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
      if (auto deck = cachedLocked(path, stamp, inside)) return deck;
      const auto it = m_pending.find(path);
      if (it == m_pending.end()) break;
      if (it->state == Pending::State::Queued) {
        // Not started yet: read it here rather than wait for a worker.
        m_pending.erase(it);
        m_queue.removeAll(path);
        break;
      }
      if (it->state == Pending::State::Reading) {
        m_finished.wait(lock);  // the worker hands over the deck or its failure
        continue;
      }
      const Pending done = *it;
      m_pending.erase(it);
      // Read ahead from another version of the file, or less deep than asked
      // for: read it here. (A failure counts only for the depth it was read at.)
      if (!(done.stamp == stamp)) break;
      if (done.state == Pending::State::Failed) {
        if (done.inside != inside) break;
        std::rethrow_exception(done.failure);
      }
      if (inside && !done.inside) break;
      // Read for another search, or for a search when showing asks for all.
      if (!servesLocked(done.origin, whole)) break;
      storeLocked(path, stamp, done.readStart, done.inside, done.deck, done.origin);
      if (partial) *partial = !done.origin.onlyTextsHolding.isEmpty();
      return done.deck;
    }
    terms = termsForLocked(path, whole);
  }
  ReadDeck read = m_reader(path, inside, terms);
  auto deck = std::make_shared<const Deck>(std::move(read.deck));
  std::lock_guard<std::mutex> lock(m_mutex);
  storeLocked(path, stamp, readStart, inside, deck, read.origin);
  if (partial) *partial = !read.origin.onlyTextsHolding.isEmpty();
  return deck;
}

void DeckCache::readAhead(const QStringList& paths, bool inside) {
  QStringList wanted;
  for (const QString& p : paths) {
    if (wanted.size() >= maxAhead) break;
    if (!wanted.contains(p)) wanted << p;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    if (it->state != Pending::State::Reading && !wanted.contains(it.key()))
      it = m_pending.erase(it);
    else
      ++it;
  }
  m_queue.clear();
  for (const QString& path : wanted) {
    // A file held already (deep enough) is not read ahead: open() looks at it
    // again and reads it then if it has changed. (No look at the file system
    // here, so that a repeated search costs nothing per announced file.)
    if (const auto held = m_entries.constFind(path); held != m_entries.cend() && (held->inside || !inside))
      continue;
    auto pending = m_pending.find(path);
    if (pending == m_pending.end()) {
      pending = m_pending.insert(path, Pending{});
    } else if (pending->state == Pending::State::Reading ||
               (pending->state != Pending::State::Queued && (pending->inside || !inside))) {
      continue;  // being read, or read deep enough: open() takes it
    } else if (pending->state != Pending::State::Queued) {
      *pending = Pending{};  // read, but less deep than now asked for: read again
    }
    pending->inside = inside;
    m_queue << path;
  }
  if (m_queue.isEmpty()) return;
  // Started with the first files to read ahead: hosts that only open files never need them.
  while (static_cast<int>(m_workers.size()) < m_threadCount) m_workers.emplace_back([this] { workerLoop(); });
  m_queued.notify_all();
}

void DeckCache::endPass() {
  readAhead({});
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_pass;
  // Decks released since a worker last looked, fewer than a batch, are let
  // go of now rather than in the next pass.
  if (!m_released.empty()) m_queued.notify_one();
}

void DeckCache::release(std::shared_ptr<const Deck> deck) {
  if (!deck) return;
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_workers.empty()) {
    lock.unlock();
    deck.reset();  // no worker to hand it to
    return;
  }
  m_released.push_back(std::move(deck));
  // Workers busy reading ahead take these between files; idle ones are woken
  // once a few wait, so that memory is not held long.
  if (m_released.size() >= 8) m_queued.notify_one();
}

void DeckCache::workerLoop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_closing) {
    if (!m_released.empty()) {
      std::vector<std::shared_ptr<const Deck>> released;
      released.swap(m_released);
      lock.unlock();
      released.clear();
      lock.lock();
      continue;
    }
    if (m_queue.isEmpty()) {
      m_queued.wait(lock);
      continue;
    }
    const QString path = m_queue.takeFirst();
    lock.unlock();
    const qint64 readStart = nowNanoseconds();
    const std::optional<FileStamp> stamp = regularFileStamp(path);
    lock.lock();
    auto it = m_pending.find(path);
    if (it == m_pending.end() || it->state != Pending::State::Queued) continue;  // taken over meanwhile
    if (!stamp || holdsLocked(path, *stamp, it->inside)) {
      m_pending.erase(it);
      continue;
    }
    it->state = Pending::State::Reading;
    it->stamp = *stamp;
    it->readStart = readStart;
    const bool inside = it->inside;
    const QStringList terms = termsForLocked(path, false);
    lock.unlock();
    std::shared_ptr<const Deck> deck;
    Origin origin;
    std::exception_ptr failure;
    try {
      ReadDeck read = m_reader(path, inside, terms);
      deck = std::make_shared<const Deck>(std::move(read.deck));
      origin = std::move(read.origin);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    // Entries being read are removed by nobody else; open() takes the result.
    it = m_pending.find(path);
    it->state = deck ? Pending::State::Read : Pending::State::Failed;
    it->deck = std::move(deck);
    it->origin = std::move(origin);
    it->failure = failure;
    m_finished.notify_all();
  }
}

int DeckCache::deckCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_entries.size());
}

qint64 DeckCache::byteCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bytes;
}
