#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "base/MatchOptions.h"

// What a deckscour-find command line asks for.
struct FindOptions {
  enum class Mode { Search, Dump, StoreStatus, Forget, Help, Version };
  // Most reading threads --jobs accepts; more than this gains nothing on any
  // desktop and each costs a stack and an inflater.
  static constexpr int maxJobs = 256;

  Mode mode = Mode::Search;
  QStringList terms;      // searched in this order; from TERM or the terms file
  QString termsFile;      // --terms-file LIST, read after parsing
  MatchOptions matching;  // how the terms are matched (--match-case, --word, --loose, --regex)
  bool json = false;      // one JSON object per occurrence
  bool count = false;     // one line per file with its number of occurrences
  bool deep = false;      // also search groups, tables and speaker notes
  bool store = false;     // use and fill the deck store
  QString storeUrl;       // a team's store on a PostgreSQL server (implies store)
  int jobs = 0;           // reading threads; 0: one per processor
  // Extensions of the files taken from folders, as typed after "*." (so
  // "*" is every file); empty: every presentation type.
  QStringList extensions;
  QStringList inputs;  // presentation files and folders, in the order given (--forget: paths to drop)
};

// Parses the arguments (without the program name). On a usage error returns
// nothing and sets `error` to a one-line description.
std::optional<FindOptions> parseFindOptions(const QStringList& arguments, QString& error);

// Why a term of the options (read from the command line or the terms file)
// cannot be searched for as they ask, such as an invalid regular
// expression naming the pattern and the place of the error; empty when every
// term can.
QString termsError(const FindOptions& options);

// The usage text printed for --help (and made into the manual page).
QString findUsage();
