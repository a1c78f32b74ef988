/*
 * Feeds argument lists to parseWindowCommandLine as table rows and compares all three parts of the
 * result: the mode, the paths and the message. A separate test looks for the option names in the
 * usage text.
 */
#include <gtest/gtest.h>

#include "app/WindowCommandLine.h"

namespace {

using Mode = WindowCommandLine::Mode;

// `paths` is filled only in rows that expect Mode::Run: `a.pptx --help` expects no paths although
// one was given. `whatIsWrong` is filled only for Mode::Mistake.
struct Case {
  const char* what;
  QStringList arguments;
  Mode mode;
  QStringList paths;
  QString whatIsWrong;
};

}  // namespace

TEST(WindowCommandLine, ParsesPathsHelpVersionAndMistakes) {
  // A fixed folder passed as an argument keeps the results independent of where the tests run. For
  // example, `sub/../c.odp` is joined to it and cleaned to `/home/u/decks/c.odp`.
  const QString cwd = QStringLiteral("/home/u/decks");
  const Case cases[] = {
      {"no arguments: start-up as ever", {}, Mode::Run, {}, {}},
      {"paths made absolute and clean, in order",
       {"b.pptx", "/data/a.ppt", "sub/../c.odp", "folder/", "-"},
       Mode::Run,
       {"/home/u/decks/b.pptx", "/data/a.ppt", "/home/u/decks/c.odp", "/home/u/decks/folder",
        "/home/u/decks/-"},
       {}},
      {"after --, a dash starts a path",
       {"--", "--help", "-x"},
       Mode::Run,
       {"/home/u/decks/--help", "/home/u/decks/-x"},
       {}},
      {"help", {"a.pptx", "--help"}, Mode::Help, {}, {}},
      {"short help", {"-h"}, Mode::Help, {}, {}},
      {"version", {"--version"}, Mode::Version, {}, {}},
      // Qt's own options are still there when the command line is first read.
      {"help wins over an option not ours", {"-style", "fusion", "--help"}, Mode::Help, {}, {}},
      {"the first unknown option is named",
       {"--bogus", "a.pptx", "-q"},
       Mode::Mistake,
       {},
       "unknown option --bogus"},
  };
  for (const Case& c : cases) {
    const WindowCommandLine parsed = parseWindowCommandLine(c.arguments, cwd);
    EXPECT_EQ(parsed.mode, c.mode) << c.what;
    EXPECT_EQ(parsed.paths, c.paths) << c.what;
    EXPECT_EQ(parsed.whatIsWrong, c.whatIsWrong) << c.what;
  }
}

TEST(WindowCommandLine, UsageNamesEveryOption) {
  const QString usage = windowUsage();
  EXPECT_TRUE(usage.startsWith(QStringLiteral("Usage: deckscour ")));
  for (const char* option : {"--help", "-h", "--version", "--"})
    EXPECT_TRUE(usage.contains(option)) << option;
}
