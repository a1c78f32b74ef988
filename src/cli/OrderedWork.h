#pragma once

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs one piece of work per input on worker threads and hands the results
// back in input order, each as soon as every input before it is done; the
// adding thread works too while it waits for a result. Only a
// sliding window of inputs is in flight at once, so memory stays bounded
// however many inputs there are. With one job everything runs on the calling
// thread. A result whose output grows past `flushAtBytes` (one huge shape
// found many times over) goes out in parts as it is made, once every input
// before it is delivered, so no result is held whole however large it gets.
// Not copyable; add() and finish() are called from one thread.
class OrderedWork {
 public:
  // What one input produced.
  struct Result {
    QByteArray out;  // for the standard output
    QByteArray err;  // for the error output, after `out`
    qint64 found = 0;
    bool failed = false;
  };
  // Handed to the work, called with its output so far after each addition:
  // once `out` holds flushAtBytes or more, delivers it as the next part of
  // this input's output and empties it, waiting until every input before
  // it is delivered.
  using Flush = std::function<void(QByteArray& out)>;
  using Work = std::function<Result(const QString& input, const Flush& flush)>;  // called on worker threads
  // Called on one thread at a time, in the order of the inputs; parts
  // flushed early come as results with only `out` set.
  using Deliver = std::function<void(Result& result)>;

  // Output a work holds before a flush delivers it.
  static constexpr qsizetype flushAtBytes = 8 << 20;

  // Inputs in flight per worker: enough that a slow file does not leave the
  // others idle, few enough that the results waiting for it stay small.
  static constexpr int windowPerJob = 4;

  OrderedWork(int jobs, Work work, Deliver deliver);
  ~OrderedWork();
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  // Queues an input; blocks (delivering results) while the window is full.
  void add(const QString& input);
  // Queues a result that needs no work, delivered in its place in the order.
  void addDone(Result result);
  // Waits for every input and delivers the rest of the results.
  void finish();

 private:
  struct Slot {
    QString input;
    bool taken = false;
    bool done = false;
    Result result;
  };

  void workerLoop();
  // Runs the first input no thread has taken, if any; called and returns with the lock held.
  bool runOne(std::unique_lock<std::mutex>& lock);
  // Delivers the finished results at the front, waiting for the front one
  // while more than `keepAtMost` slots are queued.
  void deliverReady(std::unique_lock<std::mutex>& lock, size_t keepAtMost);
  // Delivers the front slot's result, which is done; called and returns with the lock held.
  void deliverFront(std::unique_lock<std::mutex>& lock);
  // Delivers `result` with the lock released, marked as the one delivery under way.
  void deliverUnlocked(std::unique_lock<std::mutex>& lock, Result& result);
  // Delivers `out`, part of `slot`'s output, once it is at the front, if it
  // has grown to flushAtBytes.
  void flushEarly(const Slot& slot, QByteArray& out);
  Result runWork(const QString& input, const Flush& flush);

  Work m_work;
  Deliver m_deliver;
  size_t m_window;
  std::mutex m_mutex;
  std::condition_variable m_workAvailable;
  std::condition_variable m_slotDone;  // a slot is done, or a delivery ended
  bool m_delivering = false;           // a thread is writing a result out, the lock released
  std::deque<Slot> m_slots;            // references stay valid while the ends change
  size_t m_nextToTake = 0;             // index into m_slots of the first slot no worker has taken yet
  bool m_closing = false;
  std::vector<std::thread> m_workers;
};
