/*
 * Turns the argument list into a FindOptions in two stages. A loop sorts the arguments: options
 * set fields at once, the rest are collected in order as positionals. Only after the loop, when
 * the mode is settled, do the positionals get their meaning (paths to forget, paths to dump, or a
 * term followed by paths), so options may stand before, between or after them. Nothing is opened
 * here: a terms file is only noted by its path, and termsError() is for use once the terms are
 * filled in.
 */
#include "cli/FindOptions.h"

#include "base/TermMatcher.h"

namespace {

// An option that takes a value, given as "--name VALUE" or "--name=VALUE".
// True when `a` is that option; the value goes to `value`, or `error` is set
// when it is missing.
bool valueOption(const QStringList& arguments, qsizetype& i, const QString& name, QString& value,
                 QString& error) {
  // On return `i` is at the last argument used, so the caller's own ++i goes on after the value.
  // `error` is set here but never cleared, so it must be empty on entry for the caller's isEmpty()
  // test to mean that a value was found.
  const QString& a = arguments[i];
  if (a.startsWith(name + QLatin1Char('='))) {
    // For `--jobs=4` the name has 6 characters, so the value starts at 7 and is `4`. The short
    // form needs a separator too: `-j4` matches neither test and ends as an unknown option.
    value = a.mid(name.size() + 1);
    return true;
  }
  if (a != name) return false;
  if (i + 1 < arguments.size()) {
    // The next argument is taken whatever it looks like: in `--ext --json` the value is `--json`,
    // and JSON output is not switched on.
    value = arguments[++i];
  } else {
    error = QStringLiteral("%1 needs a value").arg(name);
  }
  return true;
}

}  // namespace

// `error` has to come in empty, as valueOption() relies on it. The first usage error in the order
// of the arguments ends the parsing, and the fields set before it are dropped.
std::optional<FindOptions> parseFindOptions(const QStringList& arguments, QString& error) {
  FindOptions options;
  QStringList positional;
  bool optionsEnded = false;
  bool termsFileGiven = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    QString value;
    // A lone `-` is a positional. After `--` this branch takes everything, a second `--` included,
    // so `-- -5% a.pptx` searches for `-5%`.
    if (optionsEnded || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
      positional << a;
    } else if (a == QLatin1String("--")) {
      optionsEnded = true;
    } else if (a == QLatin1String("--match-case")) {
      options.matching.matchCase = true;
    } else if (a == QLatin1String("--word") || a == QLatin1String("-w")) {
      options.matching.wholeWords = true;
    } else if (a == QLatin1String("--loose")) {
      options.matching.loose = true;
    } else if (a == QLatin1String("--regex")) {
      options.matching.regex = true;
    } else if (a == QLatin1String("--dump")) {
      // The modes share one field, so of --dump, --store-status and --forget the last one given
      // wins: `--dump --forget a.pptx` forgets.
      options.mode = FindOptions::Mode::Dump;
    } else if (a == QLatin1String("--json")) {
      options.json = true;
    } else if (a == QLatin1String("--count")) {
      options.count = true;
    } else if (a == QLatin1String("--deep")) {
      options.deep = true;
    } else if (a == QLatin1String("--store")) {
      options.store = true;
    } else if (a == QLatin1String("--store-status")) {
      options.mode = FindOptions::Mode::StoreStatus;
    } else if (a == QLatin1String("--forget")) {
      options.mode = FindOptions::Mode::Forget;
    } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      options.mode = FindOptions::Mode::Help;
      // Returning at once skips the checks after the loop, so `--help` needs no term or path.
      // Arguments after it are not looked at, but a wrong option before it has already ended the
      // parsing with an error.
      return options;
    } else if (a == QLatin1String("--version")) {
      options.mode = FindOptions::Mode::Version;
      return options;
    } else if (valueOption(arguments, i, QStringLiteral("--terms-file"), value, error)) {
      if (!error.isEmpty()) {
        error = QStringLiteral("--terms-file needs the path of a list of terms");
        return std::nullopt;
      }
      options.termsFile = value;
      // The checks after the loop ask whether the option was given, not what its path is: if it
      // was, no positional is taken as a term.
      termsFileGiven = true;
    } else if (valueOption(arguments, i, QStringLiteral("--jobs"), value, error) ||
               valueOption(arguments, i, QStringLiteral("-j"), value, error)) {
      // toInt() gives 0 with `ok` false for text such as `four`. A typed 0 is refused too: that
      // value is reserved for one thread per processor, which is what leaving the option out
      // means. With the limit at 256, 256 passes and 257 does not.
      bool ok = false;
      const int jobs = value.toInt(&ok);
      if (!error.isEmpty() || !ok || jobs < 1 || jobs > FindOptions::maxJobs) {
        error = QStringLiteral("--jobs needs a number of threads from 1 to %1").arg(FindOptions::maxJobs);
        return std::nullopt;
      }
      options.jobs = jobs;
    } else if (valueOption(arguments, i, QStringLiteral("--store-url"), value, error)) {
      if (!error.isEmpty() || value.trimmed().isEmpty()) {
        error = QStringLiteral("--store-url needs the URL of a PostgreSQL database (postgresql://...)");
        return std::nullopt;
      }
      options.storeUrl = value;
      // The URL alone turns the store on, so later code can test this one flag for either option.
      options.store = true;
    } else if (valueOption(arguments, i, QStringLiteral("--ext"), value, error)) {
      if (!error.isEmpty() || value.isEmpty()) {
        error = QStringLiteral("--ext needs an extension, such as pptx (or * for every file)");
        return std::nullopt;
      }
      // Repeated options add up: `--ext pptx --ext odp` takes both kinds. A list that is not empty
      // replaces the default types, it does not extend them.
      options.extensions << value;
    } else {
      error = QStringLiteral("unknown option %1").arg(a);
      return std::nullopt;
    }
  }

  // The two store modes return before the checks for a search or a dump, so they never reach the
  // step that takes the first positional as a term. Other options given along with them are not
  // refused.
  if (options.mode == FindOptions::Mode::StoreStatus) {
    if (!positional.isEmpty()) {
      error = QStringLiteral("--store-status takes no terms or paths");
      return std::nullopt;
    }
    return options;
  }
  if (options.mode == FindOptions::Mode::Forget) {
    if (positional.isEmpty()) {
      error = QStringLiteral("--forget needs the paths of the decks (or folders) to drop from the store");
      return std::nullopt;
    }
    options.inputs = positional;
    return options;
  }
  // A dump prints shapes whatever their text, so options about terms or occurrences have nothing
  // to act on and are an error. --deep, --jobs, --ext and the store options stay allowed.
  if (options.mode == FindOptions::Mode::Dump) {
    if (termsFileGiven || options.matching.matchCase || options.json || options.count) {
      error = QStringLiteral("--dump takes no terms, --match-case, --json or --count");
      return std::nullopt;
    }
    if (!options.matching.plain()) {
      error = QStringLiteral("--dump takes no --word, --loose or --regex");
      return std::nullopt;
    }
  } else if (!termsFileGiven) {
    // Has to come before takeFirst(), which must not be called on an empty list.
    if (positional.isEmpty()) {
      error = QStringLiteral("no search term given");
      return std::nullopt;
    }
    // `budget a.pptx b.pptx` gives the term `budget` and two inputs. With --terms-file this step
    // is skipped and the first positional is an input as well.
    options.terms << positional.takeFirst();
  }
  // Tested after the term has been removed, so a lone `budget` ends here, reported as a missing
  // file and not as a missing term.
  if (positional.isEmpty()) {
    error = QStringLiteral("no presentation file or folder given");
    return std::nullopt;
  }
  options.inputs = positional;
  return options;
}

QString termsError(const FindOptions& options) {
  // Passes on to the overload that takes the terms and their matching options. With --terms-file
  // the parser leaves `terms` empty, so the list has to be read into it before this call can judge
  // its terms.
  return termsError(options.terms, options.matching);
}

QString findUsage() {
  // The text repeats facts kept elsewhere and has to change with them: the default extensions are
  // those of FindInputs::presentationExtensions(), the exit statuses those of FindCommand, the
  // options those tested in parseFindOptions().
  return QStringLiteral(
      "Usage: deckscour-find [OPTION...] TERM PATH...\n"
      "  or:  deckscour-find [OPTION...] --terms-file LIST PATH...\n"
      "  or:  deckscour-find --dump [--deep] [--jobs N] [--ext EXT] PATH...\n"
      "  or:  deckscour-find --store-status\n"
      "  or:  deckscour-find --forget PATH...\n"
      "\n"
      "Searches the text of presentations (.pptx family, .ppt, .odp) as the Deckscour\n"
      "window does and prints one line per occurrence: file, TAB, slide number, TAB,\n"
      "the whole text of the shape, with backslash, TAB, CR, LF and VT in the text\n"
      "written as \\\\ \\t \\r \\n \\v. Occurrences come in the order of the paths given,\n"
      "then slide, shape, term and position, whatever the number of threads.\n"
      "\n"
      "A PATH that is a folder stands for the files in it and in the folders below\n"
      "it, taken as \"Add All File(s) In Folder\" takes them: the folder's own files\n"
      "first, then each level of subfolders in turn, names in alphabetical order;\n"
      "names starting with '~' and hidden writable files are left out.\n"
      "\n"
      "Options:\n"
      "  --match-case        letter case must match (otherwise it is ignored)\n"
      "  --word, -w          whole words only: an occurrence counts only when the\n"
      "                      characters just before and after it are not letters,\n"
      "                      digits, combining marks or underscores\n"
      "  --loose             ignore accents and typography: compare after removing soft\n"
      "                      hyphens, zero-width characters and accents, making curly\n"
      "                      quotes, primes, dashes and minus signs ASCII and every\n"
      "                      space a space, ligatures and full-width letters plain\n"
      "                      (NFKD), and folding case fully (so the German sharp s\n"
      "                      matches ss) unless --match-case; start and length stay\n"
      "                      those of the shape's text\n"
      "  --regex             each term is a Perl-compatible regular expression (case\n"
      "                      ignored unless --match-case); its non-empty matches are\n"
      "                      the occurrences; a match that takes too long on a text is\n"
      "                      an error. --word, --loose and --regex can be combined\n"
      "  --terms-file LIST   search for every term of LIST, one per line (blank lines\n"
      "                      skipped), in list order\n"
      "  --ext EXT           take the files of folders whose names match *.EXT, as the\n"
      "                      window's extension prompt does (* for every file); may be\n"
      "                      repeated. Default: every presentation type (ppt, pptx, pptm,\n"
      "                      pps, ppsx, ppsm, pot, potx, potm, odp, otp)\n"
      "  --jobs N, -j N      read N files at once (default: one per processor); the\n"
      "                      output is the same for every N\n"
      "  --json              print each occurrence as a JSON object on one line:\n"
      "                      {\"file\",\"slide\",\"shape\",\"text\",\"start\",\"length\"}, with\n"
      "                      start and length in UTF-16 code units, start from 1\n"
      "  --count             print one line per file read: file, TAB, number of\n"
      "                      occurrences (with --json: {\"file\",\"count\"})\n"
      "  --deep              also search the members of groups, table cells, the texts\n"
      "                      of diagrams (SmartArt) and charts, and the speaker notes;\n"
      "                      with --json such an occurrence names where it sits, as in\n"
      "                      \"where\":\"table r2c3\", \"group 2.1\", \"diagram 3\", \"chart\"\n"
      "                      or \"notes\" (shape 0). Tables in .ppt files, and diagrams\n"
      "                      in .ppt and .odp files, are groups: their texts are\n"
      "                      \"group N\". The window searches these only when asked to\n"
      "  --dump              print every top-level shape of every slide as one JSON object\n"
      "                      per line; with --deep each shape's inner texts follow it,\n"
      "                      and the notes end the slide, as {\"file\",\"slide\",\"shape\",\n"
      "                      \"text\",\"where\"}\n"
      "  --store             use the deck store the window uses: a file kept there as it\n"
      "                      is on disk is not read again, and files read are kept there;\n"
      "                      the output is the same as without it\n"
      "  --store-url URL     use and fill a team's deck store on a PostgreSQL server\n"
      "                      (postgresql://[user@]host[:port]/database[?sslmode=...]) in\n"
      "                      place of your own; implies --store. Decks are found there\n"
      "                      by their content, wherever they are; the password comes\n"
      "                      from ~/.pgpass, a service file or PGPASSWORD\n"
      "  --store-status      print where the deck store is, how many decks and bytes it holds\n"
      "  --forget PATH...    drop these files, and every file below these folders, from\n"
      "                      the deck store\n"
      "  --                  what follows is a term or a path, even when it starts with '-'\n"
      "  --help, -h          show this text\n"
      "  --version           show the version\n"
      "\n"
      "A file that cannot be read, or a folder that cannot be walked, gets one line on\n"
      "the error output; the other files are still read.\n"
      "\n"
      "Exit status:\n"
      "  0  something was found (--dump: every file was read)\n"
      "  1  nothing was found\n"
      "  2  a file could not be read, or the command line is wrong\n");
}
