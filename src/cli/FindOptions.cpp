#include "cli/FindOptions.h"

std::optional<FindOptions> parseFindOptions(const QStringList& arguments, QString& error) {
  FindOptions options;
  QStringList positional;
  bool optionsEnded = false;
  bool termsFileGiven = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (optionsEnded || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
      positional << a;
    } else if (a == QLatin1String("--")) {
      optionsEnded = true;
    } else if (a == QLatin1String("--match-case")) {
      options.matchCase = true;
    } else if (a == QLatin1String("--dump")) {
      options.mode = FindOptions::Mode::Dump;
    } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      options.mode = FindOptions::Mode::Help;
      return options;
    } else if (a == QLatin1String("--terms-file") || a.startsWith(QLatin1String("--terms-file="))) {
      if (a.contains(QLatin1Char('='))) {
        options.termsFile = a.section(QLatin1Char('='), 1);
      } else if (i + 1 < arguments.size()) {
        options.termsFile = arguments[++i];
      } else {
        error = QStringLiteral("--terms-file needs the path of a list of terms");
        return std::nullopt;
      }
      termsFileGiven = true;
    } else {
      error = QStringLiteral("unknown option %1").arg(a);
      return std::nullopt;
    }
  }

  if (options.mode == FindOptions::Mode::Dump) {
    if (termsFileGiven || options.matchCase) {
      error = QStringLiteral("--dump takes no terms and no --match-case");
      return std::nullopt;
    }
  } else if (!termsFileGiven) {
    if (positional.isEmpty()) {
      error = QStringLiteral("no search term given");
      return std::nullopt;
    }
    options.terms << positional.takeFirst();
  }
  if (positional.isEmpty()) {
    error = QStringLiteral("no presentation file given");
    return std::nullopt;
  }
  options.inputs = positional;
  return options;
}

QString findUsage() {
  return QStringLiteral(
      "Usage: deckscour-find [--match-case] TERM FILE...\n"
      "       deckscour-find [--match-case] --terms-file LIST FILE...\n"
      "       deckscour-find --dump FILE...\n"
      "\n"
      "Searches the text of presentations (.pptx family, .ppt, .odp) and prints one line\n"
      "per occurrence: file, TAB, slide number, TAB, the whole text of the shape, with\n"
      "backslash, TAB, CR, LF and VT in the text written as \\\\ \\t \\r \\n \\v.\n"
      "\n"
      "  --match-case        letter case must match (otherwise it is ignored)\n"
      "  --terms-file LIST   search for every term of LIST, one per line (blank lines skipped)\n"
      "  --dump              print every top-level shape of every slide as one JSON object per line\n"
      "  --                  what follows is a term or a file, even when it starts with '-'\n"
      "\n"
      "Exit status: 0 when something was found (--dump: every file was read), 1 when\n"
      "nothing was found, 2 when a file could not be read or the command line is wrong.\n");
}
