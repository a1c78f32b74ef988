// Files that are not regular ones, named where a deck is expected: a pipe is
// read to its end, however slowly its writer gives it; a named pipe nobody
// writes to reads as empty at once, and a device that never ends fails past a
// limit, never hanging the search or filling the memory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "base/FileAccess.h"
#include "support/FailureOf.h"

namespace {

QByteArray readWhole(OpenedFile& file) {
  QByteArray bytes(file.stamp().size, Qt::Uninitialized);
  bytes.resize(file.readAt(0, bytes.data(), bytes.size()));
  return bytes;
}

}  // namespace

TEST(FileAccess, PipeIsReadToItsEndWhateverItsPace) {
  // A write to a pipe whose reader has gone fails, rather than ending the test program.
  struct sigaction ignore = {};
  struct sigaction before = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
  // As a shell hands over `<(command)`: the pipe's reading end by a path.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const QByteArray first(100000, 'a'), second("and the rest");
  std::thread writer([&] {
    // More than a pipe holds, then a pause: reads must wait for the writer, not end early.
    for (qsizetype at = 0; at < first.size();) {
      const ssize_t n = ::write(ends[1], first.constData() + at, static_cast<size_t>(first.size() - at));
      if (n <= 0) break;
      at += n;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(::write(ends[1], second.constData(), static_cast<size_t>(second.size())), second.size());
    ::close(ends[1]);
  });
  QByteArray got;
  const QString failure = failureOf([&] {
    const auto file = systemFiles().open(QStringLiteral("/proc/self/fd/%1").arg(ends[0]));
    got = readWhole(*file);
  });
  // Should the read have ended early, the writer's next write fails instead of waiting for ever.
  ::close(ends[0]);
  writer.join();
  ::sigaction(SIGPIPE, &before, nullptr);
  EXPECT_EQ(failure.toStdString(), "(no failure)");
  EXPECT_EQ(got, first + second);
}

TEST(FileAccess, NamedPipeWithoutWriterReadsEmptyAtOnce) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("deck.pptx"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const auto file = systemFiles().open(fifo);  // returns at once, where waiting for a writer would hang
  EXPECT_EQ(file->stamp().size, 0);
}

TEST(FileAccess, DeviceGivingMoreThanTheLimitFails) {
  const auto files = systemFilesHoldingAtMost(qint64(3) << 20);
  EXPECT_EQ(
      failureOf([&] { files->open(QStringLiteral("/dev/zero")); }).toStdString(),
      "The file is not a regular file and gives more than 3 MB, more than is read from a pipe or a device");
  // Up to the limit a device reads as a pipe does.
  EXPECT_EQ(readWhole(*files->open(QStringLiteral("/dev/null"))), QByteArray());
}
