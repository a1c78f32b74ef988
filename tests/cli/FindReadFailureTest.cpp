// deckscour-find over files one of which another program cuts short while it
// is read, or whose reads fail: that file gets one error line naming it, the
// others print as they would alone, in input order, and the exit status says
// that a file could not be read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "cli/FindRuns.h"
#include "readers/PresentationReader.h"
#include "support/FailingFiles.h"
#include "writer/PresentationWriter.h"

namespace {

using W = PresentationWriter;

using Outcome = FindOutcome;

Outcome runFind(FileAccess& files, const QStringList& arguments) {
  return runFindCommand(files, arguments);
}

class FindReadFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    for (const char* name : {"a.pptx", "b.pptx", "c.pptx"}) save(name);
  }
  // b.pptx is larger than files read whole: read part by part, as large decks are.
  void save(const char* name) {
    W::Description d;
    d.slides.push_back({{W::Item::textBox(QStringLiteral("alpha in ") + QString::fromLatin1(name))}, {}});
    if (name[0] == 'b') {
      d.storeUncompressed = true;
      d.partOverrides[QStringLiteral("ppt/media/image1.bin")] = QByteArray(4 * readWholeUpTo, 'i');
    }
    W::save(d, path(name));
  }
  QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

  QTemporaryDir m_dir;
};

TEST_F(FindReadFailure, AFileCutShortWhileReadGetsOneLineAndTheOthersPrint) {
  // What the other two files print when nothing goes wrong.
  const Outcome alone = runFind(systemFiles(), {"--dump", path("a.pptx"), path("c.pptx")});
  ASSERT_EQ(alone.exitCode, 0);
  for (const char* jobs : {"1", "2"}) {
    FailingFiles files;
    files.afterRead(path("b.pptx"), 1, [&] { QFile(path("b.pptx")).resize(10000); });
    const Outcome o =
        runFind(files, {"--jobs", jobs, "--dump", path("a.pptx"), path("b.pptx"), path("c.pptx")});
    EXPECT_EQ(o.exitCode, 2) << jobs;
    EXPECT_EQ(o.out, alone.out) << jobs;
    EXPECT_EQ(o.err, path("b.pptx").toStdString() + ": The file changed while it was read\n") << jobs;
    save("b.pptx");  // as it was, for the next round
  }
}

TEST_F(FindReadFailure, ShortAndFailingReadsInASearchOfAFolder) {
  // The walk names the files with the system's separators.
  auto found = [&](const char* name) { return QDir::toNativeSeparators(path(name)); };
  for (const FailingFiles::Fault fault : {FailingFiles::Fault::Short, FailingFiles::Fault::Error}) {
    FailingFiles files;
    files.failRead(found("b.pptx"), 2, fault);
    const Outcome o = runFind(files, {"--jobs", "2", "alpha", m_dir.path()});
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(o.out, found("a.pptx").toStdString() + "\t1\talpha in a.pptx\n" +
                         found("c.pptx").toStdString() + "\t1\talpha in c.pptx\n");
    EXPECT_EQ(o.err, found("b.pptx").toStdString() + (fault == FailingFiles::Fault::Short
                                                          ? ": The file changed while it was read\n"
                                                          : ": Input/output error\n"));
  }
}

}  // namespace
