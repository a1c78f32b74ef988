// Real files: every .pptx-family file of the corpus reads or fails cleanly,
// and its texts agree with what an independent reader reports for it
// (oracle-dev.jsonl), slide by slide as multisets, apart from the
// differences that reader is known to have.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <iostream>
#include <map>
#include <set>

#include "base/Failure.h"
#include "readers/PresentationReader.h"
#include "readers/ooxml/OoxmlReader.h"
#include "support/CorpusDir.h"

namespace {

// The build names the corpus; the environment may point elsewhere (a checkout
// that does not sit beside it).
const QString corpusDir = ::corpusDir();

using Texts = std::multiset<QString>;

struct OracleFile {
  bool loaded = false;  // false: the oracle could not load it
  int slides = 0;
  std::map<int, Texts> texts;  // by slide
};

// Placeholders the oracle drops or fills with text of its own: not compared.
bool isFooterKind(const QString& placeholder) {
  return placeholder == QLatin1String("dt") || placeholder == QLatin1String("ftr") ||
         placeholder == QLatin1String("sldNum");
}

std::map<QString, OracleFile> readOracle(const QString& path) {
  std::map<QString, OracleFile> files;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return files;
  while (!file.atEnd()) {
    const QJsonObject o = QJsonDocument::fromJson(file.readLine()).object();
    OracleFile& f = files[o.value(QLatin1String("file")).toString()];
    if (o.contains(QLatin1String("slides"))) {
      f.loaded = true;
      f.slides = o.value(QLatin1String("slides")).toInt();
    } else if (o.contains(QLatin1String("slide"))) {
      const QString type = o.value(QLatin1String("type")).toString();
      const QString text = o.value(QLatin1String("text_ppt")).toString();
      // Tables and groups have no text frame of their own in our model.
      if (type.endsWith(QLatin1String(".TableShape")) || type.endsWith(QLatin1String(".GroupShape")))
        continue;
      if (type.endsWith(QLatin1String(".DateTimeShape")) || type.endsWith(QLatin1String(".FooterShape")) ||
          type.endsWith(QLatin1String(".SlideNumberShape")))
        continue;
      if (!text.isEmpty()) f.texts[o.value(QLatin1String("slide")).toInt()].insert(text);
    }
  }
  return files;
}

// Field texts the oracle computes itself (its page-number placeholder, the
// date and time of its run) where the file keeps the text last shown.
struct KnownDifference {
  const char* file;
  int slide;
  const char* ours;
  const char* oracle;
};
const KnownDifference knownDifferences[] = {
    {"pypptx__txt-text.pptx", 1,
     " Foo Bar \x0B Baz Zoo \x0B"
     "1\ryahoo.com",
     " Foo Bar \x0B Baz Zoo \x0B<number>\ryahoo.com"},
    {"tika__testPPT_autodate.pptx", 1, "2011-12-19 10:20:04 AM", "12/12/2026 10:25:19 PM"},
};

bool isPptxFamily(const QByteArray& head) {
  // A zip package that is not OpenDocument (which names its type first).
  return head.startsWith("PK\x03\x04") && head.mid(30, 8) != "mimetype";
}

TEST(OoxmlCorpus, EveryFileReadsOrFailsCleanlyAndAgreesWithTheOracle) {
  const QDir dev(corpusDir + QStringLiteral("/dev"));
  if (!dev.exists()) GTEST_SKIP() << "no corpus at " << corpusDir.toStdString();
  const auto oracle = readOracle(corpusDir + QStringLiteral("/oracle-dev.jsonl"));
  ASSERT_FALSE(oracle.empty());

  int filesRead = 0, filesFailed = 0, shapesCompared = 0, knownUsed = 0;
  for (const QString& name : dev.entryList(QDir::Files, QDir::Name)) {
    QFile file(dev.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (!isPptxFamily(bytes.left(64))) continue;

    OoxmlDeck read;
    try {
      read = readOoxmlDeck(bytes);
    } catch (const Failure& f) {
      ++filesFailed;
      EXPECT_FALSE(f.description().isEmpty());
      // Whatever the oracle could load, we read too.
      EXPECT_FALSE(oracle.count(name) && oracle.at(name).loaded) << name.toStdString() << ": " << f.what();
      continue;
    }
    ++filesRead;
    ASSERT_TRUE(oracle.count(name)) << name.toStdString();
    const OracleFile& expected = oracle.at(name);
    EXPECT_TRUE(expected.loaded) << name.toStdString();
    EXPECT_EQ(static_cast<int>(read.deck.slides.size()), expected.slides) << name.toStdString();

    for (size_t i = 0; i < read.deck.slides.size(); ++i) {
      const int slide = static_cast<int>(i) + 1;
      Texts ours;
      const auto& shapes = read.deck.slides[i].shapes;
      for (size_t j = 0; j < shapes.size(); ++j)
        if (shapes[j].hasTextFrame && !shapes[j].text.isEmpty() && !isFooterKind(read.placeholders[i][j]))
          ours.insert(shapes[j].text);
      Texts theirs = expected.texts.count(slide) ? expected.texts.at(slide) : Texts();
      for (const KnownDifference& k : knownDifferences) {
        if (name != QLatin1String(k.file) || slide != k.slide) continue;
        const auto it = theirs.find(QString::fromUtf8(k.oracle));
        if (it != theirs.end() && ours.count(QString::fromUtf8(k.ours))) {
          theirs.erase(it);
          theirs.insert(QString::fromUtf8(k.ours));
          ++knownUsed;
        }
      }
      shapesCompared += static_cast<int>(ours.size());
      EXPECT_EQ(ours, theirs) << name.toStdString() << " slide " << slide;
    }
  }
  std::cout << "[ corpus   ] " << filesRead << " .pptx-family files read, " << filesFailed
            << " failed cleanly, " << shapesCompared << " shape texts compared, " << knownUsed
            << " known field differences\n";
  EXPECT_GT(filesRead, 0);
  EXPECT_EQ(knownUsed, static_cast<int>(std::size(knownDifferences)));
}

// Reading is deterministic: the same file gives the same deck.
TEST(OoxmlCorpus, ReadingTwiceGivesTheSameDeck) {
  const QDir dev(corpusDir + QStringLiteral("/dev"));
  if (!dev.exists()) GTEST_SKIP() << "no corpus at " << corpusDir.toStdString();
  for (const QString& name : dev.entryList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Name)) {
    auto texts = [&] {
      std::vector<QString> out;
      try {
        for (const Slide& s : readPresentationFile(dev.filePath(name)).slides)
          for (const Shape& shape : s.shapes) out.push_back(shape.text);
      } catch (const Failure& f) {
        out.push_back(f.description());
      }
      return out;
    };
    EXPECT_EQ(texts(), texts()) << name.toStdString();
  }
}

}  // namespace
