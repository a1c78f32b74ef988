/*
 * Wraps the system's file access so that reads of chosen paths fail, fall short or trigger an
 * action. Reads count per path in the shared plans, so closing and reopening a file doesn't
 * restart them. Opened files refer back to their FailingFiles, which must outlive them.
 */
#include "support/FailingFiles.h"

class FailingFiles::File : public OpenedFile {
 public:
  File(FailingFiles& owner, QString path, std::unique_ptr<OpenedFile> real)
      : m_owner(owner), m_path(std::move(path)), m_real(std::move(real)) {}
  FileStamp stamp() override { return m_real->stamp(); }
  qint64 readAt(qint64 offset, char* into, qint64 size) override {
    // The plan is copied out under the lock, and the read and action run after it is released. An
    // action can therefore call readsOf or failRead without deadlock.
    std::function<void()> action;
    bool fail = false;
    Fault fault = Fault::Short;
    {
      std::lock_guard<std::mutex> lock(m_owner.m_mutex);
      Plan& plan = m_owner.m_plans[m_path];
      const int n = ++plan.reads;
      fail = plan.failFrom > 0 && n >= plan.failFrom;
      fault = plan.fault;
      if (n == plan.actAfter) action = plan.action;
    }
    // An Error read throws before the action runs; a Short one still runs it.
    if (fail && fault == Fault::Error) throw Failure(QStringLiteral("Input/output error"));
    const qint64 n = m_real->readAt(offset, into, fail ? size / 2 : size);
    if (action) action();
    return n;
  }

 private:
  FailingFiles& m_owner;
  QString m_path;
  std::unique_ptr<OpenedFile> m_real;
};

void FailingFiles::failRead(const QString& path, int nth, Fault fault) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_plans[path].failFrom = nth;
  m_plans[path].fault = fault;
}

void FailingFiles::afterRead(const QString& path, int nth, std::function<void()> action) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_plans[path].actAfter = nth;
  m_plans[path].action = std::move(action);
}

int FailingFiles::readsOf(const QString& path) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_plans.value(path).reads;
}

std::unique_ptr<OpenedFile> FailingFiles::open(const QString& path) {
  return std::make_unique<File>(*this, path, systemFiles().open(path));
}
