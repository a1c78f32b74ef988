// deckscour-find end to end: the built binary over decks written by the
// project's writer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "search/host/ooxml/PresentationWriter.h"

namespace {

using W = PresentationWriter;

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

Outcome runFind(const QStringList& arguments, const QString& workingDir = QString()) {
  QProcess process;
  if (!workingDir.isEmpty()) process.setWorkingDirectory(workingDir);
  process.start(QStringLiteral(DECKSCOUR_FIND_EXE), arguments);
  EXPECT_TRUE(process.waitForFinished(120000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  return {process.exitCode(), process.readAllStandardOutput().toStdString(),
          process.readAllStandardError().toStdString()};
}

std::string jsonQuoted(const QString& s) {
  return QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact).mid(1).chopped(1).toStdString();
}

class FindCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    W::Description a;
    a.slides.push_back({{W::Item::textBox(QStringLiteral("beta alpha beta")), W::Item::picture(),
                         W::Item::textBox(QStringLiteral("tab\there back\\slash")),
                         W::Item::placeholderShape(W::PlaceholderType::Title, QStringLiteral("Alpha"))},
                        {}});
    a.slides.push_back({{W::Item::table({{QStringLiteral("alpha in a table")}}),
                         W::Item::textBox(QStringLiteral("one\x0B"
                                                         "alpha\rtwo \"q\""))},
                        {}});
    W::save(a, path("a.pptx"));
    W::Description b;
    b.slides.push_back({{W::Item::textBox(QStringLiteral("ALPHA"))}, {}});
    W::save(b, path("b.pptx"));
    QFile bad(path("bad.pptx"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a presentation at all");
  }
  QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
  std::string p(const char* name) const { return path(name).toStdString(); }

  QTemporaryDir m_dir;
};

TEST_F(FindCli, PrintsOneEscapedLinePerOccurrenceInRowOrder) {
  const Outcome r = runFind({QStringLiteral("alpha"), path("a.pptx"), path("b.pptx")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, p("a.pptx") + "\t1\tbeta alpha beta\n" +  //
                       p("a.pptx") + "\t1\tAlpha\n" +        //
                       p("a.pptx") + "\t2\tone\\valpha\\rtwo \"q\"\n" + p("b.pptx") + "\t1\tALPHA\n");

  const Outcome escaped = runFind({QStringLiteral("back\\"), path("a.pptx")});
  EXPECT_EQ(escaped.out, p("a.pptx") + "\t1\ttab\\there back\\\\slash\n");
}

TEST_F(FindCli, MatchCaseAndNothingFound) {
  const Outcome r =
      runFind({QStringLiteral("--match-case"), QStringLiteral("ALPHA"), path("a.pptx"), path("b.pptx")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, p("b.pptx") + "\t1\tALPHA\n");
  const Outcome none = runFind({QStringLiteral("gamma"), path("a.pptx")});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.out, "");
  // A term that starts with a dash, after "--".
  EXPECT_EQ(runFind({QStringLiteral("--"), QStringLiteral("-x"), path("a.pptx")}).exitCode, 1);
}

TEST_F(FindCli, TermsFileGivesEveryTermPerShapeInListOrder) {
  QFile list(path("terms.txt"));
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  list.write("alpha\n\n   \nbeta\r\n ALPHA\n");  // blank lines skipped; blanks in a term kept
  list.close();
  const Outcome r = runFind({QStringLiteral("--terms-file"), path("terms.txt"), path("a.pptx")});
  EXPECT_EQ(r.exitCode, 0);
  const std::string row = p("a.pptx") + "\t1\tbeta alpha beta\n";
  EXPECT_EQ(r.out, row +                               // alpha
                       row + row +                     // beta twice
                       row +                           // " ALPHA"
                       p("a.pptx") + "\t1\tAlpha\n" +  // alpha
                       p("a.pptx") + "\t2\tone\\valpha\\rtwo \"q\"\n");

  const Outcome missing = runFind({QStringLiteral("--terms-file=") + path("none.txt"), path("a.pptx")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err, p("none.txt") + ": File not found\n");
}

TEST_F(FindCli, UnreadableFilesAreNamedAndTheOthersStillRead) {
  const Outcome r =
      runFind({QStringLiteral("alpha"), path("bad.pptx"), path("missing.pptx"), path("b.pptx")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, p("b.pptx") + "\t1\tALPHA\n");
  EXPECT_EQ(r.err,
            p("bad.pptx") + ": The file is not a presentation\n" + p("missing.pptx") + ": File not found\n");
}

TEST_F(FindCli, WrongCommandLinesExitWithTwo) {
  for (const QStringList& args :
       {QStringList{}, QStringList{QStringLiteral("alpha")},
        QStringList{QStringLiteral("--bogus"), QStringLiteral("alpha"), path("a.pptx")},
        QStringList{QStringLiteral("--terms-file")}}) {
    const Outcome r = runFind(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Usage: deckscour-find"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(runFind({QStringLiteral("--help")}).exitCode, 0);
}

TEST_F(FindCli, DumpPrintsEveryTopLevelShapeAsJson) {
  const Outcome r = runFind({QStringLiteral("--dump"), path("a.pptx")});
  EXPECT_EQ(r.exitCode, 0);
  const std::string file = jsonQuoted(path("a.pptx"));
  auto line = [&](int slide, int shape, bool frame, const std::string& text) {
    return "{\"file\":" + file + ",\"slide\":" + std::to_string(slide) +
           ",\"shape\":" + std::to_string(shape) + ",\"hasTextFrame\":" + (frame ? "true" : "false") +
           ",\"text\":" + text + "}\n";
  };
  EXPECT_EQ(r.out, line(1, 1, true, "\"beta alpha beta\"") + line(1, 2, false, "\"\"") +
                       line(1, 3, true, "\"tab\\there back\\\\slash\"") + line(1, 4, true, "\"Alpha\"") +
                       line(2, 1, false, "\"\"") + line(2, 2, true, "\"one\\u000balpha\\rtwo \\\"q\\\"\""));
  // Each line is JSON with the exact text.
  const QJsonObject last =
      QJsonDocument::fromJson(QByteArray::fromStdString(r.out).split('\n').at(5)).object();
  EXPECT_EQ(last.value(QLatin1String("text")).toString(), QStringLiteral("one\x0B"
                                                                         "alpha\rtwo \"q\""));

  const Outcome withBad = runFind({QStringLiteral("--dump"), path("bad.pptx"), path("b.pptx")});
  EXPECT_EQ(withBad.exitCode, 2);
  EXPECT_EQ(withBad.out, "{\"file\":" + jsonQuoted(path("b.pptx")) +
                             ",\"slide\":1,\"shape\":1,\"hasTextFrame\":true,\"text\":\"ALPHA\"}\n");
}

// The same corpus gives the same output, run after run.
TEST(FindCliCorpus, OutputIsStable) {
  const QString corpus = qEnvironmentVariable("DECKSCOUR_CORPUS_DIR", QStringLiteral(DECKSCOUR_CORPUS_DIR));
  const QDir dev(corpus + QStringLiteral("/dev"));
  if (!dev.exists()) GTEST_SKIP() << "no corpus at " << corpus.toStdString();
  // The .pptx family (zip packages that are not OpenDocument), whose fields
  // keep the text last shown; unreadable files are part of the run.
  QStringList files;
  for (const QString& name : dev.entryList(QDir::Files, QDir::Name)) {
    QFile file(dev.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray head = file.read(64);
    if (head.startsWith("PK\x03\x04") && head.mid(30, 8) != "mimetype") files << dev.filePath(name);
  }
  files << dev.filePath(QStringLiteral("missing.pptx"));
  for (const QStringList& args :
       {QStringList{QStringLiteral("--dump")}, QStringList{QStringLiteral("the")}}) {
    const Outcome first = runFind(args + files);
    const Outcome second = runFind(args + files);
    EXPECT_FALSE(first.out.empty());
    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(first.err, second.err);
    EXPECT_EQ(first.exitCode, second.exitCode);
  }
}

}  // namespace
