#include "cli/OrderedWork.h"

#include "base/Failure.h"

namespace {
// A part of an input's output, flushed before the input is done; `out` is left empty.
OrderedWork::Result outputPart(QByteArray& out) {
  OrderedWork::Result part;
  part.out.swap(out);
  return part;
}
}  // namespace

OrderedWork::OrderedWork(int jobs, Work work, Deliver deliver)
    : m_work(std::move(work)),
      m_deliver(std::move(deliver)),
      m_window(static_cast<size_t>(std::max(jobs, 1)) * windowPerJob) {
  // The adding thread is one of the jobs: it works whenever it would otherwise wait.
  if (jobs > 1)
    for (int i = 1; i < jobs; ++i) m_workers.emplace_back([this] { workerLoop(); });
}

OrderedWork::~OrderedWork() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closing = true;
  }
  m_workAvailable.notify_all();
  m_slotDone.notify_all();
  for (std::thread& t : m_workers) t.join();
}

OrderedWork::Result OrderedWork::runWork(const QString& input, const Flush& flush) {
  try {
    return m_work(input, flush);
  } catch (const std::exception& e) {
    Result r;
    r.err = (input + QStringLiteral(": ") + describeFailure(e) + QLatin1Char('\n')).toUtf8();
    r.failed = true;
    return r;
  }
}

bool OrderedWork::runOne(std::unique_lock<std::mutex>& lock) {
  while (m_nextToTake < m_slots.size() && m_slots[m_nextToTake].taken) ++m_nextToTake;
  if (m_nextToTake >= m_slots.size()) return false;
  Slot& slot = m_slots[m_nextToTake++];
  slot.taken = true;
  const QString input = slot.input;
  lock.unlock();
  Result result = runWork(input, [this, &slot](QByteArray& out) { flushEarly(slot, out); });
  lock.lock();
  slot.result = std::move(result);
  slot.done = true;
  // The adding thread, and any work waiting to flush, wait for the front slot.
  if (&slot == &m_slots.front()) m_slotDone.notify_all();
  return true;
}

void OrderedWork::workerLoop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (true) {
    if (runOne(lock)) continue;
    if (m_closing) return;
    m_workAvailable.wait(lock);
  }
}

void OrderedWork::deliverReady(std::unique_lock<std::mutex>& lock, size_t keepAtMost) {
  while (!m_slots.empty()) {
    if (m_slots.front().done && !m_delivering) {
      deliverFront(lock);
      continue;
    }
    if (m_slots.size() <= keepAtMost) return;
    if (runOne(lock)) continue;
    m_slotDone.wait(lock);
  }
}

void OrderedWork::deliverFront(std::unique_lock<std::mutex>& lock) {
  Result result = std::move(m_slots.front().result);
  m_slots.pop_front();
  if (m_nextToTake > 0) --m_nextToTake;
  deliverUnlocked(lock, result);
}

void OrderedWork::deliverUnlocked(std::unique_lock<std::mutex>& lock, Result& result) {
  // Writing may block on a slow reader of the output; the workers go on meanwhile.
  m_delivering = true;
  lock.unlock();
  m_deliver(result);
  lock.lock();
  m_delivering = false;
  m_slotDone.notify_all();
}

void OrderedWork::flushEarly(const Slot& slot, QByteArray& out) {
  if (out.size() < flushAtBytes) return;
  std::unique_lock<std::mutex> lock(m_mutex);
  while (m_delivering || &m_slots.front() != &slot) {
    if (m_closing) {
      out.clear();
      return;
    }
    // The adding thread may be busy with work of its own: what is done before
    // this slot is delivered here.
    if (!m_delivering && m_slots.front().done) {
      deliverFront(lock);
      continue;
    }
    m_slotDone.wait(lock);
  }
  Result part = outputPart(out);
  deliverUnlocked(lock, part);
}

void OrderedWork::add(const QString& input) {
  if (m_workers.empty()) {
    Result result = runWork(input, [this](QByteArray& out) {
      if (out.size() < flushAtBytes) return;
      Result part = outputPart(out);
      m_deliver(part);
    });
    m_deliver(result);
    return;
  }
  std::unique_lock<std::mutex> lock(m_mutex);
  deliverReady(lock, m_window - 1);
  m_slots.push_back(Slot{input, false, false, {}});
  lock.unlock();
  m_workAvailable.notify_one();
}

void OrderedWork::addDone(Result result) {
  if (m_workers.empty()) {
    m_deliver(result);
    return;
  }
  std::unique_lock<std::mutex> lock(m_mutex);
  deliverReady(lock, m_window - 1);
  m_slots.push_back(Slot{QString(), true, true, std::move(result)});
}

void OrderedWork::finish() {
  if (m_workers.empty()) return;
  std::unique_lock<std::mutex> lock(m_mutex);
  deliverReady(lock, 0);
  m_slotDone.wait(lock, [this] { return !m_delivering; });
}
