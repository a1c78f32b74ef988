// Reading deep only adds: on every real file of the corpus (every format), a
// deep read gives the top-level shapes a plain read gives, or fails alike. The
// deck cache relies on it when a deck read deep serves a plain search.
#include <gtest/gtest.h>

#include <QDir>

#include "base/Failure.h"
#include "readers/PresentationReader.h"
#include "support/CorpusDir.h"

namespace {

// Each shape's frame and text, or the failure.
QStringList topLevelOf(const QString& path, ReadDetail detail) {
  QStringList out;
  try {
    for (const Slide& slide : readPresentationFile(path, detail).slides) {
      out << QStringLiteral("slide");
      for (const Shape& s : slide.shapes)
        out << (s.hasTextFrame ? QStringLiteral("1 ") : QStringLiteral("0 ")) + s.text;
    }
  } catch (const Failure& f) {
    out << QStringLiteral("failure: ") + f.description();
  }
  return out;
}

TEST(DeepReadingCorpus, GivesThePlainTopLevelShapes) {
  const QString corpus = corpusDir();
  if (!QDir(corpus + QStringLiteral("/dev")).exists())
    GTEST_SKIP() << "no corpus at " << corpus.toStdString();
  int files = 0;
  for (const char* folder : {"/dev", "/odp"}) {
    const QDir dir(corpus + QLatin1String(folder));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
      if (name.endsWith(QLatin1String(".md"))) continue;
      const QString path = dir.filePath(name);
      EXPECT_EQ(topLevelOf(path, ReadDetail::Deep), topLevelOf(path, ReadDetail::TextOnly))
          << name.toStdString();
      ++files;
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
