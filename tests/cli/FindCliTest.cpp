// deckscour-find end to end: the built binary over decks written by the
// project's writer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <iostream>
#include <map>

#include "BuildConfig.h"
#include "cli/FindRuns.h"
#include "files/FileTree.h"
#include "support/CorpusDir.h"
#include "writer/PresentationWriter.h"

namespace {

using W = PresentationWriter;

using Outcome = FindOutcome;

// The tests below read three things from an Outcome: the exit code, stdout and stderr. They pin
// exit code 0 when something was found, 1 when nothing was, and 2 for a wrong command line or a
// file that failed, even if other files matched.
Outcome runFind(const QStringList& arguments, const QString& workingDir = QString()) {
  return runFindProgram(arguments, workingDir);
}

// QJsonDocument holds an array or an object but no bare string, so the string goes into an array
// and the brackets are cut off again: alpha becomes ["alpha"] and then "alpha" with its quotes.
// The result is escaped as Qt escapes it, which matters for paths with backslashes.
std::string jsonQuoted(const QString& s) {
  return QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact).mid(1).chopped(1).toStdString();
}

// Gives each test a fresh folder with two good decks and one file that is no deck. Many expected
// outputs name slide and shape numbers of a.pptx, so adding or moving a shape in SetUp changes
// them.
class FindCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    W::Description a;
    // Shapes are numbered from 1 in the order listed here: the first text box is 1, the picture 2,
    // the box with the tab and the backslash 3, the title 4. The picture has no text but still
    // takes a number, which is why the title's match is reported at shape 4.
    a.slides.push_back({{W::Item::textBox(QStringLiteral("beta alpha beta")), W::Item::picture(),
                         W::Item::textBox(QStringLiteral("tab\there back\\slash")),
                         W::Item::placeholderShape(W::PlaceholderType::Title, QStringLiteral("Alpha"))},
                        {}});
    // The table is shape 1 of slide 2, and its alpha is found only with --deep. The literal of the
    // text box is split after \x0B because a hex escape takes in all hex digits that follow:
    // written in one piece, the a of alpha would become part of the escape and the vertical tab
    // would be lost.
    a.slides.push_back({{W::Item::table({{QStringLiteral("alpha in a table")}}),
                         W::Item::textBox(QStringLiteral("one\x0B"
                                                         "alpha\rtwo \"q\""))},
                        {}});
    W::save(a, path("a.pptx"));
    W::Description b;
    // All capitals, so a search for ALPHA with --match-case finds this deck and passes over
    // a.pptx, which has only alpha and Alpha.
    b.slides.push_back({{W::Item::textBox(QStringLiteral("ALPHA"))}, {}});
    W::save(b, path("b.pptx"));
    // The file is closed, and its bytes written out, when this object goes out of scope at the end
    // of SetUp, before a test starts the program.
    QFile bad(path("bad.pptx"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a presentation at all");
  }
  QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
  std::string p(const char* name) const { return path(name).toStdString(); }

  // Removed with its contents when the fixture is destroyed. GoogleTest makes a new fixture object
  // for each test, so decks a test adds under the same name, such as deep.pptx, do not meet.
  QTemporaryDir m_dir;
};

TEST_F(FindCli, PrintsOneEscapedLinePerOccurrenceInRowOrder) {
  // Case is ignored by default, so alpha, Alpha and ALPHA all match. Rows follow the order of the
  // arguments, then slides, then shapes.
  const Outcome r = runFind({QStringLiteral("alpha"), path("a.pptx"), path("b.pptx")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  // The columns are path, slide and text; the shape number is not printed. Control characters in
  // the text are written as \v and \r, so that one occurrence stays one line, while double quotes
  // are left as they are.
  EXPECT_EQ(r.out, p("a.pptx") + "\t1\tbeta alpha beta\n" +  //
                       p("a.pptx") + "\t1\tAlpha\n" +        //
                       p("a.pptx") + "\t2\tone\\valpha\\rtwo \"q\"\n" + p("b.pptx") + "\t1\tALPHA\n");

  // The term ends in a single backslash, which the printed row doubles. The tab inside the text
  // comes out as \t, so the raw tabs in a row are just the two between its columns.
  const Outcome escaped = runFind({QStringLiteral("back\\"), path("a.pptx")});
  EXPECT_EQ(escaped.out, p("a.pptx") + "\t1\ttab\\there back\\\\slash\n");
}

TEST_F(FindCli, MatchCaseAndNothingFound) {
  // Upper and lower case now differ, so both matches in a.pptx drop out and the exit code is still
  // 0 because b.pptx matches.
  const Outcome r =
      runFind({QStringLiteral("--match-case"), QStringLiteral("ALPHA"), path("a.pptx"), path("b.pptx")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, p("b.pptx") + "\t1\tALPHA\n");
  const Outcome none = runFind({QStringLiteral("gamma"), path("a.pptx")});
  EXPECT_EQ(none.exitCode, 1);
  // Code 1 rather than 2 shows that -x was taken as a term that is not found, not as an unknown
  // option.
  EXPECT_EQ(none.out, "");
  // A term that starts with a dash, after "--".
  EXPECT_EQ(runFind({QStringLiteral("--"), QStringLiteral("-x"), path("a.pptx")}).exitCode, 1);
}

TEST_F(FindCli, TermsFileGivesEveryTermPerShapeInListOrder) {
  QFile list(path("terms.txt"));
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  list.write("alpha\n\n   \nbeta\r\n ALPHA\n");  // blank lines skipped; blanks in a term kept
  // Closed before the run: the program is another process and sees only what has left this
  // object's buffer.
  list.close();
  const Outcome r = runFind({QStringLiteral("--terms-file"), path("terms.txt"), path("a.pptx")});
  EXPECT_EQ(r.exitCode, 0);
  const std::string row = p("a.pptx") + "\t1\tbeta alpha beta\n";
  // The first shape gives four equal rows: one for alpha, two for beta and one for " ALPHA", which
  // matches the blank and the word after beta. That last term finds nothing in the title, where no
  // blank comes before Alpha, nor on slide 2, where a vertical tab does. The \r before the line
  // end is not part of the term beta, or beta would not be found.
  EXPECT_EQ(r.out, row +                               // alpha
                       row + row +                     // beta twice
                       row +                           // " ALPHA"
                       p("a.pptx") + "\t1\tAlpha\n" +  // alpha
                       p("a.pptx") + "\t2\tone\\valpha\\rtwo \"q\"\n");

  // Also covers the form with an equals sign. The error has the form used for a deck that cannot
  // be read, the path and then the reason, without the program's name in front.
  const Outcome missing = runFind({QStringLiteral("--terms-file=") + path("none.txt"), path("a.pptx")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err, p("none.txt") + ": File not found\n");
}

TEST_F(FindCli, UnreadableFilesAreNamedAndTheOthersStillRead) {
  // The two failing files come first, so the row from b.pptx shows that reading goes on after
  // them. Errors keep the order of the arguments.
  const Outcome r =
      runFind({QStringLiteral("alpha"), path("bad.pptx"), path("missing.pptx"), path("b.pptx")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, p("b.pptx") + "\t1\tALPHA\n");
  EXPECT_EQ(r.err,
            p("bad.pptx") + ": The file is not a presentation\n" + p("missing.pptx") + ": File not found\n");
}

TEST_F(FindCli, WrongCommandLinesExitWithTwo) {
  // In order: nothing at all, a term without a file, an unknown option, an option without its
  // value, a job count of zero, one that is no number, an empty extension, and two output modes at
  // once. Where a file is named it is the readable a.pptx, so the code 2 cannot come from reading
  // it.
  for (const QStringList& args :
       {QStringList{}, QStringList{QStringLiteral("alpha")},
        QStringList{QStringLiteral("--bogus"), QStringLiteral("alpha"), path("a.pptx")},
        QStringList{QStringLiteral("--terms-file")},
        QStringList{QStringLiteral("--jobs"), QStringLiteral("0"), QStringLiteral("alpha"), path("a.pptx")},
        QStringList{QStringLiteral("--jobs=x"), QStringLiteral("alpha"), path("a.pptx")},
        QStringList{QStringLiteral("--ext="), QStringLiteral("alpha"), path("a.pptx")},
        QStringList{QStringLiteral("--dump"), QStringLiteral("--count"), path("a.pptx")}}) {
    const Outcome r = runFind(args);
    EXPECT_EQ(r.exitCode, 2);
    // What is wrong, then where to read more; not the whole help.
    EXPECT_TRUE(QString::fromStdString(r.err).contains(
        QRegularExpression(QStringLiteral("^deckscour-find: [^\n]+\nTry 'deckscour-find --help'.\n$"))))
        << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The loop above checks only the form of the message; this pins the wording for one case.
  EXPECT_EQ(runFind({QStringLiteral("--bogus"), QStringLiteral("alpha"), path("a.pptx")}).err,
            "deckscour-find: unknown option --bogus\nTry 'deckscour-find --help'.\n");
  // Help that was asked for goes to stdout with code 0, unlike the hint after a wrong command
  // line, which goes to stderr.
  const Outcome help = runFind({QStringLiteral("--help")});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option :
       {"--jobs", "--json", "--count", "--ext", "--match-case", "--terms-file", "--dump", "--version"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  // The expected number is taken from BuildConfig, so a new version needs no change here.
  const Outcome version = runFind({QStringLiteral("--version")});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("deckscour-find (Deckscour) ") + BuildConfig::version + "\n");
}

// An invalid pattern, typed or in the terms file, is one line naming it and
// the place of the error, before any file is read (the missing one is not
// reported); --help describes the matching options.
TEST_F(FindCli, InvalidPatternIsOneLineBeforeAnythingIsRead) {
  // The pattern has three characters, so offset 3 is its end, where the parenthesis is still open.
  const Outcome typed = runFind({QStringLiteral("--regex"), QStringLiteral("a(b"), path("missing.pptx")});
  EXPECT_EQ(typed.exitCode, 2);
  EXPECT_EQ(typed.out, "");
  EXPECT_EQ(typed.err,
            "deckscour-find: invalid regular expression \"a(b\": missing closing parenthesis at offset 3\n");
  QFile list(path("patterns.txt"));
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  // The first pattern is valid and the second has a range that runs backwards, so the check must
  // go past the first line of the list.
  list.write("alpha\n[z-a]\n");
  list.close();
  const Outcome listed =
      runFind({QStringLiteral("-w"), QStringLiteral("--regex"), QStringLiteral("--terms-file"),
               path("patterns.txt"), path("missing.pptx")});
  // The message must quote the pattern as it stands in the list, with nothing added for -w. The
  // reason and the offset are left open in the expression.
  EXPECT_EQ(listed.exitCode, 2);
  EXPECT_TRUE(
      QString::fromStdString(listed.err)
          .contains(QRegularExpression(QStringLiteral(
              "^deckscour-find: invalid regular expression \"\\[z-a\\]\": [^\n]+ at offset \\d+\n$"))))
      << listed.err;
  const Outcome help = runFind({QStringLiteral("--help")});
  for (const char* option : {"--word, -w", "--loose", "--regex"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// Runs each case three times: once without the store, to check the number of rows, and twice with
// it, to compare the bytes.
TEST_F(FindCli, MatchingOptionsFindWhatTheyPromiseAndTheStoreAgrees) {
  W::Description d;
  // The first box holds an accented letter, a curly apostrophe, cat alone and inside a word, the
  // fi ligature and a sharp s. The second holds a full-width cat, then one between a no-break
  // space and a soft hyphen. Changing a character here changes the row counts below.
  d.slides.push_back(
      {{W::Item::textBox(QStringLiteral("Caf\u00E9 it\u2019s a cat, concatenate \uFB01sh Stra\u00DFe")),
        W::Item::textBox(QStringLiteral("na\u0131ve na\u00EFve \uFF43\uFF41\uFF54 \u00A0cat\u00AD"))},
       {}});
  W::save(d, path("typography.pptx"));
  const QString cache = m_dir.filePath(QStringLiteral("cache"));
  // The rows are occurrences, not shapes: a box that holds the term twice counts two.
  struct Case {
    QStringList options;
    const char* term;
    int rows;
  };
  // The counts for cat show how the options combine. Plain search finds cat, the middle of
  // concatenate, and the cat before the soft hyphen: 3. With -w concatenate drops out: 2. With
  // --loose the full-width word joins: 4, and with both options 3. The term "fish strasse" needs
  // the ligature and the sharp s each to match two letters. CAFE gives 0 because --loose does not
  // lift --match-case.
  const std::vector<Case> cases = {
      {{}, "cafe", 0},
      {{QStringLiteral("--loose")}, "cafe", 1},
      {{}, "it's", 0},
      {{QStringLiteral("--loose")}, "it's", 1},
      {{}, "cat", 3},  // cat, concatenate, cat before a soft hyphen
      {{QStringLiteral("-w")}, "cat", 2},
      {{QStringLiteral("--loose")}, "cat", 4},  // and the full-width one
      {{QStringLiteral("--loose"), QStringLiteral("-w")}, "cat", 3},
      {{QStringLiteral("--loose")}, "fish strasse", 1},
      {{QStringLiteral("--loose"), QStringLiteral("--match-case")}, "CAFE", 0},
      {{QStringLiteral("--regex")}, "c[a-z]t", 3},
      {{QStringLiteral("--regex"), QStringLiteral("--word")}, "c[a-z]t", 2},
  };
  for (const Case& c : cases) {
    const QStringList arguments = c.options + QStringList{QString::fromUtf8(c.term), path("typography.pptx")};
    const Outcome plain = runFind(arguments);
    EXPECT_EQ(plain.exitCode, c.rows > 0 ? 0 : 1) << plain.err;  // 1: nothing found
    // Line breaks inside a text are escaped in the output, so newlines count rows.
    const qsizetype rows = QString::fromStdString(plain.out).count(QLatin1Char('\n'));
    EXPECT_EQ(rows, c.rows) << c.term << " " << c.options.join(' ').toStdString() << "\n" << plain.out;
    // The deck store serves the same bytes, filled and then served.
    const QStringList stored = QStringList{QStringLiteral("--store")} + arguments;
    // Set in the test's own environment, which a child process inherits by default, and pointed
    // into m_dir. The folder is the same for all cases, so what one case leaves there is present
    // for the next, which searches the same deck with other options.
    qputenv("XDG_CACHE_HOME", cache.toUtf8());
    for (int pass = 0; pass < 2; ++pass)
      EXPECT_EQ(runFind(stored).out, plain.out) << c.term << " pass " << pass;
    // The environment outlives this test, and the plain run of the next case is made without the
    // variable too.
    qunsetenv("XDG_CACHE_HOME");
  }
}

TEST_F(FindCli, APatternPastItsLimitFailsItsFileAndTheOthersAreSearched) {
  W::Description d;
  // A run of 5000 letters can be divided among the repeats of (\w+\s?)* in exponentially many
  // ways, and the final ! makes $ fail after each of them, so the matcher goes on trying until it
  // reaches its limit.
  d.slides.push_back({{W::Item::textBox(QString(5000, u'a') + u'!')}, {}});
  W::save(d, path("long.pptx"));
  // The same pattern ends quickly on b.pptx: its first alternative already matches the whole of
  // ALPHA. One costly text must not stop the search of the files after it.
  const Outcome o = runFind({QStringLiteral("--regex"), QStringLiteral("^(\\w+\\s?)*$|ALPHA"),
                             QStringLiteral("--match-case"), path("long.pptx"), path("b.pptx")});
  EXPECT_EQ(o.exitCode, 2);  // as for a file that could not be read
  EXPECT_EQ(o.out, p("b.pptx") + "\t1\tALPHA\n");
  // The message is checked in two parts, so the wording between them may change freely.
  EXPECT_NE(o.err.find(p("long.pptx") + ": the regular expression"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("took too long"), std::string::npos) << o.err;
}

TEST_F(FindCli, DumpPrintsEveryTopLevelShapeAsJson) {
  const Outcome r = runFind({QStringLiteral("--dump"), path("a.pptx")});
  EXPECT_EQ(r.exitCode, 0);
  const std::string file = jsonQuoted(path("a.pptx"));
  // Builds the expected line by hand because the order of the keys is part of what is compared,
  // and QJsonObject would sort them by name. The text is passed already quoted and escaped.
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
  // Index 5 is the sixth and last line, slide 2, shape 2. Parsing it shows that the escapes lead
  // back to the very characters written in SetUp.
  EXPECT_EQ(last.value(QLatin1String("text")).toString(), QStringLiteral("one\x0B"
                                                                         "alpha\rtwo \"q\""));

  // A file that fails adds nothing to stdout, so a reader of the lines meets only whole objects.
  const Outcome withBad = runFind({QStringLiteral("--dump"), path("bad.pptx"), path("b.pptx")});
  EXPECT_EQ(withBad.exitCode, 2);
  EXPECT_EQ(withBad.out, "{\"file\":" + jsonQuoted(path("b.pptx")) +
                             ",\"slide\":1,\"shape\":1,\"hasTextFrame\":true,\"text\":\"ALPHA\"}\n");
}

TEST_F(FindCli, JsonRowsAndCountsPerFile) {
  const Outcome r =
      runFind({QStringLiteral("--json"), QStringLiteral("alpha"), path("a.pptx"), path("b.pptx")});
  EXPECT_EQ(r.exitCode, 0);
  const std::string a = jsonQuoted(path("a.pptx")), b = jsonQuoted(path("b.pptx"));
  // The start counts from 1 within the shape's text: in "beta alpha beta" five characters come
  // before the match, so it is 6. The vertical tab counts as one character, so the match after
  // "one" and the tab starts at 5.
  EXPECT_EQ(r.out,
            "{\"file\":" + a +
                ",\"slide\":1,\"shape\":1,\"text\":\"beta alpha beta\",\"start\":6,\"length\":5}\n" +
                "{\"file\":" + a + ",\"slide\":1,\"shape\":4,\"text\":\"Alpha\",\"start\":1,\"length\":5}\n" +
                "{\"file\":" + a +
                ",\"slide\":2,\"shape\":2,\"text\":\"one\\u000balpha\\rtwo "
                "\\\"q\\\"\",\"start\":5,\"length\":5}\n" +
                "{\"file\":" + b + ",\"slide\":1,\"shape\":1,\"text\":\"ALPHA\",\"start\":1,\"length\":5}\n");

  // Counts are occurrences: both matches for beta lie in one shape. A file that was read but holds
  // no match still gets its line with 0, while the unreadable one appears only among the errors.
  const Outcome counts = runFind(
      {QStringLiteral("--count"), QStringLiteral("beta"), path("a.pptx"), path("bad.pptx"), path("b.pptx")});
  EXPECT_EQ(counts.exitCode, 2);
  EXPECT_EQ(counts.out, p("a.pptx") + "\t2\n" + p("b.pptx") + "\t0\n");
  EXPECT_EQ(counts.err, p("bad.pptx") + ": The file is not a presentation\n");
  // The exit code follows the matches, not the output: a line is printed, yet the code is 1.
  const Outcome jsonCounts =
      runFind({QStringLiteral("--count"), QStringLiteral("--json"), QStringLiteral("gamma"), path("b.pptx")});
  EXPECT_EQ(jsonCounts.exitCode, 1);
  EXPECT_EQ(jsonCounts.out, "{\"file\":" + b + ",\"count\":0}\n");
}

// --deep also finds text in groups, tables, diagrams, charts and notes;
// JSON rows say where.
TEST_F(FindCli, DeepAlsoSearchesGroupsTablesDiagramsChartsAndNotes) {
  W::Description d;
  // Five texts hold alpha, but only the first is the text of a top-level shape. The others lie in
  // a group, in the second node of a diagram, in a chart and in the notes.
  d.slides.push_back({{W::Item::textBox(QStringLiteral("alpha top")),
                       W::Item::group({W::Item::textBox(QStringLiteral("grouped alpha"))}),
                       W::Item::diagram({QStringLiteral("beta"), QStringLiteral("alpha node")}),
                       W::Item::chartFrame({QStringLiteral("Alpha chart"), {}, {}, {}, {}})},
                      QStringLiteral("alpha said")});
  W::save(d, path("deep.pptx"));
  const std::string deep = jsonQuoted(path("deep.pptx")), a = jsonQuoted(path("a.pptx"));

  // The control run: without --deep just one of the five is counted.
  EXPECT_EQ(runFind({QStringLiteral("--count"), QStringLiteral("alpha"), path("deep.pptx")}).out,
            p("deep.pptx") + "\t1\n");
  const Outcome r = runFind({QStringLiteral("--deep"), QStringLiteral("--json"), QStringLiteral("alpha"),
                             path("deep.pptx"), path("a.pptx")});
  // Rows for text inside a shape carry the number of the top-level shape and a "where" that counts
  // from 1, so alpha, the second node, is in "diagram 2". The start is relative to the inner text:
  // 9 in "grouped alpha". Notes belong to no shape and get shape 0. Rows for a shape's own text
  // have no "where", as in a search without --deep.
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(
      r.out,
      "{\"file\":" + deep + ",\"slide\":1,\"shape\":1,\"text\":\"alpha top\",\"start\":1,\"length\":5}\n" +
          "{\"file\":" + deep +
          ",\"slide\":1,\"shape\":2,\"text\":\"grouped alpha\",\"start\":9,\"length\":5,\"where\":"
          "\"group 1\"}\n" +
          "{\"file\":" + deep +
          ",\"slide\":1,\"shape\":3,\"text\":\"alpha node\",\"start\":1,\"length\":5,\"where\":"
          "\"diagram 2\"}\n" +
          "{\"file\":" + deep +
          ",\"slide\":1,\"shape\":4,\"text\":\"Alpha chart\",\"start\":1,\"length\":5,\"where\":"
          "\"chart\"}\n" +
          "{\"file\":" + deep +
          ",\"slide\":1,\"shape\":0,\"text\":\"alpha said\",\"start\":1,\"length\":5,\"where\":"
          "\"notes\"}\n" +
          "{\"file\":" + a +
          ",\"slide\":1,\"shape\":1,\"text\":\"beta alpha beta\",\"start\":6,\"length\":5}\n" + "{\"file\":" +
          a + ",\"slide\":1,\"shape\":4,\"text\":\"Alpha\",\"start\":1,\"length\":5}\n" + "{\"file\":" + a +
          ",\"slide\":2,\"shape\":1,\"text\":\"alpha in a table\",\"start\":1,\"length\":5,\"where\":"
          "\"table r1c1\"}\n" +
          "{\"file\":" + a +
          ",\"slide\":2,\"shape\":2,\"text\":\"one\\u000balpha\\rtwo "
          "\\\"q\\\"\",\"start\":5,\"length\":5}\n");
  // Lines keep their three columns.
  EXPECT_EQ(runFind({QStringLiteral("--deep"), QStringLiteral("grouped"), path("deep.pptx")}).out,
            p("deep.pptx") + "\t1\tgrouped alpha\n");
}

// --dump --deep lists what a deep search looks at, in its order: each shape,
// the texts inside it, the notes after the slide's last shape.
TEST_F(FindCli, DumpDeepListsTheTextsInsideShapesAndTheNotes) {
  W::Description d;
  // The notes stand in the deck's first slide so that their place shows: they must come before the
  // second slide, not at the end of the file.
  d.slides.push_back({{W::Item::table({{QStringLiteral("cell")}}), W::Item::textBox(QStringLiteral("box")),
                       W::Item::diagram({QStringLiteral("node")})},
                      QStringLiteral("said")});
  // This slide has no notes, and no empty row for them is expected.
  d.slides.push_back({{W::Item::textBox(QStringLiteral("second"))}, {}});
  W::save(d, path("deep.pptx"));
  // Leaves the brace open; each expected line below adds its own keys and closes it.
  const std::string f = "{\"file\":" + jsonQuoted(path("deep.pptx"));
  const std::string shapes = f + ",\"slide\":1,\"shape\":1,\"hasTextFrame\":false,\"text\":\"\"}\n" +    //
                             f + ",\"slide\":1,\"shape\":2,\"hasTextFrame\":true,\"text\":\"box\"}\n" +  //
                             f + ",\"slide\":1,\"shape\":3,\"hasTextFrame\":false,\"text\":\"\"}\n";
  const std::string second = f + ",\"slide\":2,\"shape\":1,\"hasTextFrame\":true,\"text\":\"second\"}\n";
  const Outcome plain = runFind({QStringLiteral("--dump"), path("deep.pptx")});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_EQ(plain.out, shapes + second);
  const Outcome deep = runFind({QStringLiteral("--deep"), QStringLiteral("--dump"), path("deep.pptx")});
  EXPECT_EQ(deep.exitCode, 0);
  // A shape's own row comes first and the texts inside it follow under the same shape number.
  // Those inner rows have "where" in place of hasTextFrame, which tells the two kinds apart.
  EXPECT_EQ(deep.out,
            f + ",\"slide\":1,\"shape\":1,\"hasTextFrame\":false,\"text\":\"\"}\n" +            //
                f + ",\"slide\":1,\"shape\":1,\"text\":\"cell\",\"where\":\"table r1c1\"}\n" +  //
                f + ",\"slide\":1,\"shape\":2,\"hasTextFrame\":true,\"text\":\"box\"}\n" +      //
                f + ",\"slide\":1,\"shape\":3,\"hasTextFrame\":false,\"text\":\"\"}\n" +        //
                f + ",\"slide\":1,\"shape\":3,\"text\":\"node\",\"where\":\"diagram 1\"}\n" +   //
                f + ",\"slide\":1,\"shape\":0,\"text\":\"said\",\"where\":\"notes\"}\n" + second);
}

// A folder stands for the files the window's folder scan would add, in the
// same order; other paths are read as given.
TEST(FindCliFolders, FoldersAreWalkedAsTheFolderScanWalksThem) {
  FileTree t;
  // False where the locked folder can be read in spite of its lock; the file inside it is then
  // expected as well.
  const bool lockEnforced = buildScanTree(t);
  // Not presentations: each file taken shows up as one error line, in order,
  // named as the walk names it (with the system's separators) or as given.
  auto given = [&](const QString& name) { return t.path(name); };
  auto found = [&](const QString& name) { return QDir::toNativeSeparators(t.path(name)); };
  auto lines = [](const QStringList& paths) {
    std::string out;
    for (const QString& p : paths) out += p.toStdString() + ": The file is not a presentation\n";
    return out;
  };
  auto errorsFor = [&](const QStringList& names) {
    QStringList paths;
    for (const QString& n : names) paths << found(n);
    return lines(paths);
  };
  // The walk goes level by level: the files of the root, then those of its direct subfolders by
  // name, and sub/deeper only after them. A name with a leading dot is no reason to leave a file
  // out.
  QStringList expected{".readonly.ppt", "a.ppt", "b.pptx"};
  if (!lockEnforced) expected << "locked/d.ppt";
  expected << "sub/e.ppt" << QStringLiteral("x \u2013 y/c.ppt") << "sub/deeper/f.ppt";

  // The slash at the end of the root must not show in the reported names. The files are not decks,
  // so the error list serves as the list of files taken.
  Outcome r = runFind({QStringLiteral("x"), t.root() + QStringLiteral("/")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, errorsFor(expected));

  // --ext as the window's prompt takes it: "ppt" also finds .pptx, "*" every file.
  r = runFind({QStringLiteral("--ext"), QStringLiteral("ppt"), QStringLiteral("x"), t.root()});
  EXPECT_EQ(r.err, errorsFor(expected));
  // The extension given replaces the usual ones: the .ppt and .pptx files are no longer taken.
  r = runFind({QStringLiteral("--ext=txt"), QStringLiteral("x"), t.root()});
  EXPECT_EQ(r.err, errorsFor({"notes.txt"}));
  // "*" takes every file, also one without an extension.
  t.file("other/readme");
  // Neither new file ends in txt, so the later run with --ext=txt over the whole root still takes
  // notes.txt alone.
  t.file("other/x.odp");
  r = runFind({QStringLiteral("--ext"), QStringLiteral("*"), QStringLiteral("x"), t.path("other")});
  EXPECT_EQ(r.err, errorsFor({"other/readme", "other/x.odp"}));
  // Files and folders mix in the order given; a file is taken whatever its name.
  r = runFind(
      {QStringLiteral("--ext=txt"), QStringLiteral("x"), t.path("sub/e.ppt"), t.root(), t.path("a.ppt")});
  EXPECT_EQ(r.err, lines({given("sub/e.ppt"), found("notes.txt"), given("a.ppt")}));
}

// However many threads read, the output is that of one thread, byte for byte,
// errors included.
TEST(FindCliFolders, EveryNumberOfJobsPrintsTheSameBytes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The number is padded to two digits so that the order by name is also the order by number.
  for (int i = 0; i < 40; ++i) {
    const QString name = dir.filePath(QStringLiteral("deck%1.pptx").arg(i, 2, 10, QLatin1Char('0')));
    // Hits 4, 13, 22 and 31, so errors fall among the good files and their order is tested too.
    // The content starts with the signature of a zip file but is none.
    if (i % 9 == 4) {
      QFile bad(name);
      ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
      bad.write("PK\x03\x04 damaged");
      continue;
    }
    W::Description d;
    // One to five slides per deck, each with two matches in its first box and, where i is a
    // multiple of 3, a third in the second box. The uneven sizes make it likely that threads
    // finish out of order.
    for (int s = 0; s < 1 + i % 5; ++s)
      d.slides.push_back({{W::Item::textBox(QStringLiteral("needle %1 on %2 needle").arg(i).arg(s)),
                           W::Item::textBox(QString(i * 7 % 3 == 0 ? "NEEDLE" : "hay"))},
                          {}});
    // A shape of megabytes found several times: its lines pass the size at
    // which a file's output goes out in parts.
    if (i == 20) {
      // Five parts of 400,008 characters make about two million, and each of the five matches
      // prints the whole text again, so this file alone gives some ten million characters of
      // output. Number 20 is not one of the damaged files.
      QString huge;
      for (int part = 0; part < 5; ++part)
        huge += QString(400'000, QLatin1Char('x')) + QStringLiteral(" needle ");
      d.slides.push_back({{W::Item::textBox(huge)}, {}});
    }
    W::save(d, name);
  }
  for (const QStringList& mode : {QStringList{QStringLiteral("needle")},
                                  QStringList{QStringLiteral("--json"), QStringLiteral("needle")},
                                  QStringList{QStringLiteral("--count"), QStringLiteral("needle")},
                                  QStringList{QStringLiteral("--dump")}}) {
    const Outcome one =
        runFind(QStringList{QStringLiteral("--jobs"), QStringLiteral("1")} + mode + QStringList{dir.path()});
    // Without these checks two runs that both printed nothing would count as equal.
    EXPECT_NE(one.out, "");
    EXPECT_NE(one.err, "");
    EXPECT_EQ(one.exitCode, 2);
    for (const char* jobs : {"2", "3", "8"}) {
      const Outcome many = runFind(QStringList{QStringLiteral("--jobs"), QLatin1String(jobs)} + mode +
                                   QStringList{dir.path()});
      EXPECT_EQ(many.out, one.out) << jobs << " jobs";
      EXPECT_EQ(many.err, one.err) << jobs << " jobs";
      EXPECT_EQ(many.exitCode, one.exitCode);
    }
  }
}

// The same corpus gives the same output, run after run.
TEST(FindCliCorpus, OutputIsStable) {
  const QString corpus = corpusDir();
  const QDir dev(corpus + QStringLiteral("/dev"));
  if (!dev.exists()) GTEST_SKIP() << "no corpus at " << corpus.toStdString();
  // The .pptx family (zip packages that are not OpenDocument), whose fields
  // keep the text last shown; unreadable files are part of the run.
  QStringList files;
  // Sorted by name, so that the list of arguments is the same on each run of the test.
  for (const QString& name : dev.entryList(QDir::Files, QDir::Name)) {
    QFile file(dev.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray head = file.read(64);
    // In a zip file the name of the first entry starts at byte 30, after the fixed part of its
    // header. An OpenDocument package puts an entry called mimetype there, which these eight bytes
    // tell apart.
    if (head.startsWith("PK\x03\x04") && head.mid(30, 8) != "mimetype") files << dev.filePath(name);
  }
  // Makes sure that stderr is not empty, so that comparing it means something.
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

// A file reads the same whatever the same thread read before it: with one
// thread, every file of the corpus prints what it prints alone. (The .pptx
// family and .odp, whose fields keep the text last shown; a .ppt date field
// without a saved date shows the time of reading.)
TEST(FindCliCorpus, EachFilePrintsWhatItPrintsAlone) {
  const QString corpus = corpusDir();
  if (!QDir(corpus + QStringLiteral("/dev")).exists())
    GTEST_SKIP() << "no corpus at " << corpus.toStdString();
  QStringList files;
  for (const char* folder : {"/dev", "/odp"}) {
    // The test for .ppt below looks at the end of the name and so keeps .pptx. If the odp folder
    // is missing its list is simply empty; only dev decides whether the test is skipped.
    const QDir dir(corpus + QLatin1String(folder));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
      if (!name.endsWith(QLatin1String(".ppt")) && !name.endsWith(QLatin1String(".md")))
        files << dir.filePath(name);
  }
  std::string alone;
  // One process per file, so nothing read earlier can affect the result.
  for (const QString& file : files) alone += runFind({QStringLiteral("--dump"), file}).out;
  // With one job all the files pass through the same thread in the order of the list, which is the
  // order in which the single outputs were joined.
  const Outcome together =
      runFind(QStringList{QStringLiteral("--jobs"), QStringLiteral("1"), QStringLiteral("--dump")} + files);
  EXPECT_FALSE(alone.empty());
  EXPECT_EQ(together.out, alone);
}

// --deep against what an independent reader reports inside groups (SmartArt
// included) and tables of the corpus (oracle-dev.jsonl), slide by slide as
// multisets: every table cell, and nearly every group member. A member text
// counts as found exactly when deep reading gives that very text, and line by
// line when each of its lines is within some text deep reading gives on that
// slide: where a diagram has no drawing, that reader lays the nodes out
// itself and puts a node's children into its shape, while the file keeps
// each node's text apart. Texts in files that cannot be read are counted
// apart.
TEST(FindCliCorpus, DeepFindsWhatAnIndependentReaderSeesInGroupsAndTables) {
  const QString corpus = corpusDir();
  const QDir dev(corpus + QStringLiteral("/dev"));
  QFile oracle(corpus + QStringLiteral("/oracle-dev.jsonl"));
  if (!dev.exists() || !oracle.open(QIODevice::ReadOnly))
    GTEST_SKIP() << "no corpus at " << corpus.toStdString();
  const Outcome r = runFind({QStringLiteral("--dump"), QStringLiteral("--deep"), dev.path()});
  // Line breaks as that reader writes them.
  auto lf = [](QString text) {
    // A carriage return and a vertical tab both become \n, since the other reader's texts do not
    // tell them apart.
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n')).replace(QChar(0x0B), QLatin1Char('\n'));
  };
  std::map<std::pair<QString, int>, std::vector<QString>> inside;  // by file name and slide
  for (const QByteArray& line : QByteArray::fromStdString(r.out).split('\n')) {
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    // Rows without "where" are the shapes' own texts, which the other reader's lists leave out.
    // The empty piece after the last newline parses to an empty object and is skipped here as
    // well.
    if (!o.contains(QLatin1String("where")) ||
        o.value(QLatin1String("where")).toString() == QLatin1String("notes"))
      continue;
    inside[{QFileInfo(o.value(QLatin1String("file")).toString()).fileName(),
            o.value(QLatin1String("slide")).toInt()}]
        .push_back(lf(o.value(QLatin1String("text")).toString()));
  }
  QStringList unreadable;
  // An error line is the path, a colon with a blank, and the reason. The cut is at the first such
  // pair; the colon of a drive letter has no blank after it.
  for (const QByteArray& line : QByteArray::fromStdString(r.err).split('\n'))
    if (!line.isEmpty()) unreadable << QFileInfo(QString::fromUtf8(line.left(line.indexOf(": ")))).fileName();

  int members = 0, exact = 0, byLine = 0, membersUnread = 0, cells = 0, cellsFound = 0, cellsUnread = 0;
  std::vector<std::string> missed;
  while (!oracle.atEnd()) {
    const QJsonObject o = QJsonDocument::fromJson(oracle.readLine()).object();
    const QString file = o.value(QLatin1String("file")).toString();
    const auto found = inside.find({file, o.value(QLatin1String("slide")).toInt()});
    // The pool loses each text once it is matched, so two equal cells need two equal texts. The
    // copy in all stays whole, because the check line by line may look at texts that were already
    // taken.
    std::vector<QString> pool = found == inside.end() ? std::vector<QString>() : found->second;
    const std::vector<QString> all = pool;
    auto take = [&](const QString& text) {
      const auto it = std::find(pool.begin(), pool.end(), text);
      if (it == pool.end()) return false;
      pool.erase(it);
      return true;
    };
    for (const QJsonValue& member : o.value(QLatin1String("member_texts")).toArray()) {
      const QString text = member.toString();
      if (text.trimmed().isEmpty()) continue;
      // Kept out of the totals: a file that fails to open says nothing about how well deep reading
      // works.
      if (unreadable.contains(file)) {
        ++membersUnread;
        continue;
      }
      ++members;
      if (take(text)) ++exact;
      bool everyLine = true;
      // A member "A\nB" is not found exactly where the file gives A and B as two texts, but it
      // passes here because each line lies within one of them. Lines of blanks pass as they are.
      for (const QString& part : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        everyLine = everyLine &&
                    (part.trimmed().isEmpty() ||
                     std::any_of(all.begin(), all.end(), [&](const QString& t) { return t.contains(part); }));
      if (everyLine)
        ++byLine;
      else
        missed.push_back(file.toStdString() + ": " + text.toStdString());
    }
    for (const QJsonValue& row : o.value(QLatin1String("cells")).toArray())
      for (const QJsonValue& cell : row.toArray()) {
        // Blank cells are skipped, so the totals speak of visible text. Unlike members, cells get
        // no second chance line by line.
        if (cell.toString().trimmed().isEmpty()) continue;
        if (unreadable.contains(file)) {
          ++cellsUnread;
          continue;
        }
        ++cells;
        if (take(cell.toString()))
          ++cellsFound;
        else
          missed.push_back(file.toStdString() + ": cell " + cell.toString().toStdString());
      }
  }
  std::cout << "[ oracle   ] group members found exactly " << exact << "/" << members << ", line by line "
            << byLine << "/" << members << "; table cells " << cellsFound << "/" << cells
            << "; in files not read: " << membersUnread << " members, " << cellsUnread << " cells\n";
  for (const std::string& m : missed) std::cout << "[ missed   ] " << m << "\n";
  // With no members at all the share below would hold trivially, as 0 >= 0.
  EXPECT_GT(members, 0);
  EXPECT_EQ(cellsFound, cells);
  // At least 95 in 100, in whole numbers to avoid rounding: of 200 members 190 must be found line
  // by line. The exact count is only printed and decides nothing.
  EXPECT_GE(byLine * 100, members * 95);
}

}  // namespace
