#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <mutex>

#include "base/FileAccess.h"

// The system's files, but a chosen read of a chosen file goes wrong, as on a
// shared folder where another program writes while Deckscour reads, or on a
// failing disk. Reads are counted per path from 1, over every opening of
// it; safe to use from several threads (the host reads ahead).
class FailingFiles : public FileAccess {
 public:
  enum class Fault {
    Short,  // the read, and every later one, gives half the bytes asked for
    Error,  // the read, and every later one, fails with "Input/output error"
  };
  // The nth read of `path` and those after it go wrong.
  void failRead(const QString& path, int nth, Fault fault);
  // Runs `action` (which may change the real file) right after the nth read of
  // `path` returns, as another program would between two reads.
  void afterRead(const QString& path, int nth, std::function<void()> action);
  // How often `path` was read so far.
  int readsOf(const QString& path) const;

  std::unique_ptr<OpenedFile> open(const QString& path) override;

 private:
  class File;
  struct Plan {
    int reads = 0;
    int failFrom = 0;  // 0: never
    Fault fault = Fault::Short;
    int actAfter = 0;  // 0: never
    std::function<void()> action;
  };
  mutable std::mutex m_mutex;
  QHash<QString, Plan> m_plans;
};
